// SPDX-License-Identifier: MIT
#include "gtk/web_view/script_batch.hpp"

#include <utility>

namespace quillbox::host::detail {
namespace {

// Each script of a joined evaluation runs as it would alone: one that throws stops itself only,
// and what it throws goes where an evaluation's exception goes, to no handler of the page. The
// line breaks keep a script's last line comment from swallowing what follows.
void append_piece(std::string& joined, const std::string& script) {
  joined += "try {\n";
  joined += script;
  joined += "\n} catch (e) {}\n";
}

}  // namespace

ScriptBatch::ScriptBatch(std::function<void(const std::string&)> evaluate) : m_evaluate(std::move(evaluate)) {}

ScriptBatch::~ScriptBatch() {
  if (m_idle) g_source_destroy(m_idle.get());
}

void ScriptBatch::add(const std::string& script) {
  // A long script (a large reply) is not copied into the batch: what is queued goes first.
  if (script.size() >= direct_size) {
    flush();
    m_evaluate(script);
    return;
  }
  if (m_count == 0) {
    m_first = script;
  } else {
    if (m_count == 1) append_piece(m_joined, m_first);
    append_piece(m_joined, script);
  }
  ++m_count;
  if (m_idle) return;
  // At the default priority, after the events this turn is handling: a burst of the page's
  // messages, read from its process together, is answered together.
  m_idle.reset(g_idle_source_new());
  g_source_set_priority(m_idle.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(m_idle.get(), &ScriptBatch::on_idle, this, nullptr);
  g_source_attach(m_idle.get(), nullptr);
}

void ScriptBatch::flush() {
  if (m_idle) {
    g_source_destroy(m_idle.get());
    m_idle.reset();
  }
  if (m_count == 0) return;
  const std::string script = m_count == 1 ? std::exchange(m_first, {}) : std::exchange(m_joined, {});
  m_first.clear();
  m_count = 0;
  m_evaluate(script);
}

void ScriptBatch::drop() {
  if (m_idle) {
    g_source_destroy(m_idle.get());
    m_idle.reset();
  }
  m_first.clear();
  m_joined.clear();
  m_count = 0;
}

gboolean ScriptBatch::on_idle(gpointer data) {
  auto* self = static_cast<ScriptBatch*>(data);
  // The source is done once it returns; flush() must not destroy it from inside its callback.
  self->m_idle.reset();
  self->flush();
  return G_SOURCE_REMOVE;
}

}  // namespace quillbox::host::detail
