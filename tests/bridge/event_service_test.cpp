// SPDX-License-Identifier: MIT
#include "bridge/event/event_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "bridge/command/command_invocation.hpp"
#include "bridge/event/event_name.hpp"
#include "fake_webview.hpp"

namespace quillbox::bridge {
namespace {

using nlohmann::json;

// Checks the event service against fake web views: which event names are accepted, which listeners
// an emit target reaches, and which replies and scripts come out of the listen, unlisten, emit and
// emit_to commands. Most service tests build an EventFixture, send commands through it, and read
// the outcome from the captured reply, the scripts recorded by the fake and the service's
// registry. The fixture runs pool tasks inline, so replies and scripts are complete when a call
// returns; two tests supply another pool to observe the threading itself. Listener ids count up
// from 0 within one service, so tests that compare ids depend on the order of their listens.
TEST(EventName, Rule) {
  // The rule goes by Unicode category, not by ASCII range: letters such as ë and 東 pass, and so do
  // all three number categories. An emoji is a symbol and fails, as does \xFF, a byte that cannot
  // occur in UTF-8. The empty name counts as valid.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"abc:def/1", true},
      {"shell://resize", true},
      {"snake_case-and-kebab", true},
      {"Zoë", true},
      {"東京", true},
      {"\xD9\xA3", true},      // ARABIC-INDIC DIGIT THREE (Nd)
      {"\xE2\x85\xAB", true},  // ROMAN NUMERAL TWELVE (Nl)
      {"\xC2\xBD", true},      // VULGAR FRACTION ONE HALF (No)
      {"with blank", false},
      {"dot.ted", false},
      {"quote'", false},
      {"back\\slash", false},
      {"emoji\xF0\x9F\x98\x80", false},
      {"bad\xFF", false},
  };
  for (const auto& [name, valid] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_valid_event_name(name), valid);
  }
}

TEST(EmitTarget, JsonRoundTripAndErrors) {
  // One target of each of the six kinds, so a kind that only one direction of the conversion knows
  // fails here.
  for (const EmitTarget& t : {EmitTarget::any(), EmitTarget::app(), EmitTarget::any_label("a"),
                              EmitTarget::window("main"), EmitTarget::webview("w"), EmitTarget::webview_window("x")}) {
    const auto back = EmitTarget::from_json(t.to_json());
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, t);
  }
  // The exact JSON is pinned as well, because a round trip alone would accept any spelling the two
  // directions agree on. Any carries no label key at all.
  EXPECT_EQ(EmitTarget::window("main").to_json(), json({{"kind", "Window"}, {"label", "main"}}));
  EXPECT_EQ(EmitTarget::any().to_json(), json({{"kind", "Any"}}));
  // Three ways to be refused: a labelled kind without its label, an unknown kind, and a bare
  // string where an object is required.
  EXPECT_FALSE(EmitTarget::from_json(json{{"kind", "Window"}}));
  EXPECT_FALSE(EmitTarget::from_json(json{{"kind", "Nope"}}));
  EXPECT_FALSE(EmitTarget::from_json(json("Any")));
}

TEST(EmitTarget, MatchingTable) {
  using K = EmitTarget::Kind;
  const K kinds[] = {K::any, K::any_label, K::app, K::window, K::webview, K::webview_window};
  // Rows: emitted-to kind; columns: listener kinds that match when labels agree.
  const std::map<K, std::vector<K>> table = {
      {K::any_label, {K::any_label, K::window, K::webview, K::webview_window}},
      {K::window, {K::any_label, K::window}},
      {K::webview, {K::any_label, K::webview}},
      {K::webview_window, {K::any_label, K::webview_window}},
      {K::app, {K::app}},
  };
  // Five emitted kinds against six listener kinds, each with an equal and a different label, gives
  // 60 combinations. The emitted kind any has no row and is checked after the loops.
  for (const auto& [target_kind, matching] : table) {
    for (const K listener_kind : kinds) {
      for (const bool same_label : {true, false}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(target_kind)) + "/" +
                     std::to_string(static_cast<int>(listener_kind)) + (same_label ? " same" : " other"));
        const EmitTarget target{target_kind, "main"};
        const EmitTarget listener{listener_kind, same_label ? "main" : "other"};
        // Labels count only for the four labelled kinds. An app listener labelled "other" must
        // still hear an app target labelled "main", whereas a window listener labelled "other"
        // must not hear window "main".
        const bool labelled = listener_kind != K::any && listener_kind != K::app;
        bool expected =
            std::find(matching.begin(), matching.end(), listener_kind) != matching.end() && (!labelled || same_label);
        // A listener of kind any hears each emitted kind whatever the labels, so it overrides the
        // table, whose rows leave it out.
        if (listener_kind == K::any) expected = true;
        EXPECT_EQ(emit_target_matches(target, listener), expected);
      }
    }
  }
  // Emitting to any reaches a labelled listener without a label of its own to compare.
  EXPECT_TRUE(emit_target_matches(EmitTarget::any(), EmitTarget::window("x")));
}

// An event service over two web views, "main" and "second", that both sit in window "main". Since
// they share a window, a test can tell a match on the window from a match on the web view.
struct EventFixture {
  std::shared_ptr<testing::FakeWebViews> views = std::make_shared<testing::FakeWebViews>();
  std::shared_ptr<EventService> service;

  EventFixture() {
    views->add("main", "main");
    views->add("second", "main");
    // The service is handed a runner that executes each task at once on the calling thread, so no
    // test using the fixture has to wait.
    service = std::make_shared<EventService>(views, [](std::function<void()> task) { task(); });
  }

  // Sends one command as if the page in the given web view had called it, and returns the captured
  // reply, or nullopt if none came before handle returned. The responder writes to a local through
  // a reference, so it has to run before this method returns; the inline runner sees to that for
  // pooled commands.
  std::optional<CommandResponse> call(const std::string& command, json payload, const std::string& webview = "main") {
    std::optional<CommandResponse> out;
    CommandInvocation invocation(
        CommandInvocation::Parts{.webview = WebViewRef(views, webview),
                                 .command = command,
                                 .service = "event",
                                 .payload = std::move(payload),
                                 .headers = {},
                                 .responder = CommandResponder([&](CommandResponse r) { out = r; }),
                                 .grants = std::nullopt,
                                 .access = nullptr,
                                 .channel_queue = nullptr});
    EXPECT_TRUE(service->handle(invocation));
    return out;
  }

  // Registers a page listener through the real command path and reads its id from the JSON reply.
  // Without a reply the result is 0, which is also a genuine first id, so the expectation in the
  // body reports the failure, not the return value.
  std::uint32_t listen(const std::string& event, const EmitTarget& target, std::uint32_t handler,
                       const std::string& webview = "main") {
    const auto reply = call("listen", {{"event", event}, {"target", target.to_json()}, {"handler", handler}}, webview);
    EXPECT_TRUE(reply && !reply->is_failure());
    return reply ? json::parse(reply->json()).get<std::uint32_t>() : 0;
  }
};

// Builds the delivery script a test expects. Payload and ids are finished JSON text and are pasted
// in unchanged. The event name stands unescaped between single quotes, which works because the
// name rule refuses quotes and backslashes. The && guard makes the script do nothing in a page
// that lacks the function.
std::string delivery(const std::string& event, const std::string& payload, const std::string& ids) {
  return "window.__internal_unstable_listeners_function_id__ && "
         "window.__internal_unstable_listeners_function_id__({event: '" +
         event + "', payload: " + payload + "}, " + ids + ")";
}

TEST(EventService, ListenEvaluatesThenRecordsWithIdsFromZero) {
  EventFixture f;
  EXPECT_EQ(f.listen("a:b/1", EmitTarget::any(), 77), 0U);
  EXPECT_EQ(f.listen("other", EmitTarget::window("main"), 78), 1U);
  const auto scripts = f.views->evaluated();
  ASSERT_EQ(scripts.size(), 2U);
  EXPECT_EQ(scripts[0].label, "main");
  // The script has to carry the event name, the new id as a property key and the page's handler
  // id, since these three tie a later delivery by id to the page's callback.
  EXPECT_NE(scripts[0].script.find("const eventName = \"a:b/1\";"), std::string::npos) << scripts[0].script;
  EXPECT_NE(scripts[0].script.find("Object.defineProperty(listeners[eventName], \"0\""), std::string::npos);
  EXPECT_NE(scripts[0].script.find("{ target: {\"kind\":\"Any\"}, handlerId: 77 }"), std::string::npos);
  // The registry is looked up by web view label and event name, and the stored target is the one
  // sent with the listen.
  ASSERT_EQ(f.service->registry().listeners("main", "other").size(), 1U);
  EXPECT_EQ(f.service->registry().listeners("main", "other")[0].target, EmitTarget::window("main"));
}

// The listen is handled only after its document was replaced (listen is answered on the
// calling thread, so the document goes between the call and its handling): its script is
// addressed to the old document (and dropped there), and the registration is refused, so the
// new document hears nothing of the old one's events. Nothing of it waits for the pool.
TEST(EventService, AListenWhoseDocumentWentMeanwhileRegistersNothing) {
  auto views = std::make_shared<testing::FakeWebViews>();
  views->add("main", "main");
  // Tasks are only queued here and never run, so a reply that arrives anyway proves that listen
  // was answered without the pool.
  std::vector<std::function<void()>> pool;
  auto service =
      std::make_shared<EventService>(views, [&pool](std::function<void()> task) { pool.push_back(std::move(task)); });
  std::optional<CommandResponse> reply;
  // The reference is pinned to the document shown now, which is number 1 in the fake, and keeps
  // that number when the view moves on.
  CommandInvocation invocation(CommandInvocation::Parts{
      .webview = WebViewRef(views, "main").for_current_document(),
      .command = "listen",
      .service = "event",
      .payload = json{{"event", "shell://close-requested"}, {"target", EmitTarget::any().to_json()}, {"handler", 5}},
      .headers = {},
      .responder = CommandResponder([&](CommandResponse r) { reply = r; }),
      .grants = std::nullopt,
      .access = nullptr,
      .channel_queue = nullptr});
  // Moves the view to document 2 while the invocation still holds 1. This has to happen between
  // building the invocation and handling it, or there would be no outdated document to test.
  views->next_document("main");
  ASSERT_TRUE(service->handle(invocation));
  EXPECT_TRUE(pool.empty());

  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->is_failure());
  EXPECT_TRUE(service->registry().listeners("main", "shell://close-requested").empty());
  EXPECT_TRUE(views->evaluated().empty());
  // The fake reports success for a dropped script, so the failure reply above cannot stem from the
  // evaluation result.
  EXPECT_EQ(views->dropped(), 1U) << "the listen script went to the old document";
  // Emitting an event nobody listens to succeeds and evaluates nothing.
  ASSERT_TRUE(service->emit("shell://close-requested", nullptr));
  EXPECT_TRUE(views->evaluated().empty());
}

// Each listener's event goes to the document that registered it, not to whichever is shown.
TEST(EventService, DeliveryIsAddressedToTheListenersDocument) {
  EventFixture f;
  const WebViewRef first = WebViewRef(f.views, "main").for_current_document();
  // Registers directly in the registry instead of through the listen command, so no listen script
  // is recorded and the counts below cover deliveries only. The callback tells the registry
  // whether the document is still shown; once it returns false, the same kind of call is refused
  // further down.
  ASSERT_TRUE(f.service->registry().add_for_document("main", "tick", 1, EmitTarget::any(), first.document(),
                                                     [&] { return first.is_current_document(); }));
  ASSERT_TRUE(f.service->emit("tick", 1));
  ASSERT_EQ(f.views->evaluated().size(), 1U);
  EXPECT_EQ(f.views->evaluated()[0].document, first.document());
  f.views->next_document("main");
  EXPECT_FALSE(first.is_current_document());
  EXPECT_FALSE(f.service->registry().add_for_document("main", "tick", 2, EmitTarget::any(), first.document(),
                                                      [&] { return first.is_current_document(); }));
  // The first listener is still registered for document 1, so its delivery is addressed there and
  // dropped. The emit succeeds all the same, the evaluated count stays at 1 and the dropped count
  // becomes 1.
  ASSERT_TRUE(f.service->emit("tick", 2));
  EXPECT_EQ(f.views->evaluated().size(), 1U);
  EXPECT_EQ(f.views->dropped(), 1U);
}

TEST(EventService, ArgumentFailures) {
  EventFixture f;
  const std::string cause = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  struct Case {
    std::string command;
    json payload;
    std::string expected;
  };
  // Each row has exactly one faulty argument, so the expected text shows which check fired. The
  // messages tell apart a bad value, a missing key, a missing field inside the target, and a
  // number outside the u32 range.
  const Case cases[] = {
      {"listen",
       {{"event", "has blank"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
       "invalid args `event` for command `listen`: " + cause},
      {"emit", {{"event", "x.y"}}, "invalid args `event` for command `emit`: " + cause},
      {"unlisten", {{"event", "a b"}, {"eventId", 1}}, "invalid args `event` for command `unlisten`: " + cause},
      {"listen",
       {{"target", {{"kind", "Any"}}}, {"handler", 1}},
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"listen",
       {{"event", "ok"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: missing field `label`"},
      {"listen",
       {{"event", "ok"}, {"target", {{"kind", "Any"}}}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
      {"unlisten",
       {{"event", "ok"}},
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId"},
      {"emit_to",
       {{"event", "ok"}},
       "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto reply = f.call(c.command, c.payload);
    ASSERT_TRUE(reply && reply->is_failure());
    EXPECT_EQ(reply->failure_value(), c.expected);
  }
  // A refused listen must not leave a script behind either, or the page would hold a listener the
  // service does not know.
  EXPECT_TRUE(f.views->scripts().empty());
  EXPECT_EQ(f.service->registry().next_listener_id(), 0U);  // no argument failure took an id
}

TEST(EventService, RunsOfIdsInDeliveryScripts) {
  struct Case {
    std::vector<std::uint32_t> ids;
    std::string expected;
  };
  // Three or more ids that each follow the previous one by 1 shrink to [first,last], while a pair
  // stays written out. The order given is kept: 1,2,3,4,9,5,6,7 becomes [1,4],9,[5,7]. The last
  // three ids of that row test the u32 limit: 4294967295 plus 1 wraps to 0, yet 0 must not extend
  // the run. Descending ids form no run.
  const Case cases[] = {
      {{}, "[]"},
      {{7}, "[7]"},
      {{7, 8}, "[7,8]"},
      {{7, 8, 9}, "[[7,9]]"},
      {{1, 2, 3, 4, 9, 5, 6, 7, 4294967294U, 4294967295U, 0}, "[[1,4],9,[5,7],4294967294,4294967295,0]"},
      {{3, 2, 1}, "[3,2,1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(event_delivery_script("e", "1", c.ids), delivery("e", "1", c.expected));
  }
}

// The page's listens of one task arrive as one call; each is checked and answered as its own
// call would be, in order, and only those that succeed are registered.
TEST(EventService, ListenBatchAnswersEachAsItsOwnCall) {
  EventFixture f;
  const std::string cause = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  // Only the first and last entries are valid; the five between them each fail differently. The
  // entry that is a plain string is answered like an object without an event key.
  const json batch = json::array({
      {{"event", "a"}, {"target", {{"kind", "Any"}}}, {"handler", 10}},
      {{"event", "has blank"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
      {{"target", {{"kind", "Any"}}}, {"handler", 1}},
      {{"event", "ok"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
      {{"event", "ok"}, {"target", {{"kind", "Any"}}}, {"handler", -1}},
      "not an object",
      {{"event", "b"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 11}},
  });
  const auto reply = f.call("listen", {{"listeners", batch}});
  ASSERT_TRUE(reply && !reply->is_failure());
  // The call as a whole succeeds although five entries fail. Answers keep the order of the
  // entries, so the page can pair them by position. The last entry gets id 1, which shows that
  // refused entries use up no id.
  EXPECT_EQ(json::parse(reply->json()),
            json::array({
                {{"id", 0}},
                {{"error", "invalid args `event` for command `listen`: " + cause}},
                {{"error", "invalid args `event` for command `listen`: command listen missing required key event"}},
                {{"error", "invalid args `target` for command `listen`: missing field `label`"}},
                {{"error", "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"}},
                {{"error", "invalid args `event` for command `listen`: command listen missing required key event"}},
                {{"id", 1}},
            }));
  const auto scripts = f.views->evaluated();
  // Each accepted entry gets a script of its own; they are not merged into one evaluation.
  ASSERT_EQ(scripts.size(), 2U);
  EXPECT_NE(scripts[0].script.find("const eventName = \"a\";"), std::string::npos) << scripts[0].script;
  EXPECT_NE(scripts[0].script.find("handlerId: 10 }"), std::string::npos);
  EXPECT_NE(scripts[1].script.find("const eventName = \"b\";"), std::string::npos) << scripts[1].script;
  EXPECT_NE(scripts[1].script.find("handlerId: 11 }"), std::string::npos);
  ASSERT_EQ(f.service->registry().listeners("main", "a").size(), 1U);
  ASSERT_EQ(f.service->registry().listeners("main", "b").size(), 1U);
  EXPECT_EQ(f.service->registry().listeners("main", "b")[0].target, EmitTarget::window("main"));
  // Two refused entries used the name "ok", so any trace of them would show up here.
  EXPECT_TRUE(f.service->registry().listeners("main", "ok").empty());

  // More than one call may carry is refused whole, and registers nothing.
  f.views->clear();
  json many = json::array();
  // The <= is deliberate: it builds max_listen_batch + 1 entries, the smallest batch that is over
  // the limit. Each entry is valid by itself, so the size alone causes the refusal.
  for (std::size_t i = 0; i <= max_listen_batch; ++i)
    many.push_back({{"event", "c"}, {"target", {{"kind", "Any"}}}, {"handler", 1}});
  const auto refused = f.call("listen", {{"listeners", many}});
  ASSERT_TRUE(refused && refused->is_failure());
  EXPECT_EQ(refused->failure_value(), "invalid args `listeners` for command `listen`: too many listeners in one call");
  EXPECT_TRUE(f.views->scripts().empty());
  EXPECT_TRUE(f.service->registry().listeners("main", "c").empty());
}

TEST(EventService, FailedEvaluationRegistersNothing) {
  EventFixture f;
  // Evaluation now returns an error, unlike a dropped script, which counts as success. The error
  // text of the port must reach the page unchanged, and a listener whose script never ran must not
  // stay registered.
  f.views->fail_evaluations(true);
  const auto reply = f.call("listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 1}});
  ASSERT_TRUE(reply && reply->is_failure());
  EXPECT_EQ(reply->failure_value(), "script evaluation failed");
  EXPECT_TRUE(f.service->registry().listeners("main", "e").empty());
}

TEST(EventService, EmitToFiltersByTargetAndAlwaysEvaluates) {
  EventFixture f;
  // These five listens get ids 0 to 4. Their order matters, because the expected scripts below
  // rely on the first four being consecutive.
  const auto window_main = f.listen("e", EmitTarget::window("main"), 1);
  const auto any_label_main = f.listen("e", EmitTarget::any_label("main"), 2);
  const auto any = f.listen("e", EmitTarget::any(), 3);
  const auto webview_main = f.listen("e", EmitTarget::webview("main"), 4);
  const auto in_second = f.listen("e", EmitTarget::webview("second"), 5, "second");
  // Listens to another event; its id must not appear in a delivery of "e".
  f.listen("unrelated", EmitTarget::any(), 6);
  // Discards the six listen scripts so that only deliveries are counted from here on.
  f.views->clear();

  // Window "main" matches the window, any-label and any listeners, ids 0, 1 and 2, but not the web
  // view listener with id 3, even though its label is also "main". The expected list is therefore
  // [[0,2]].
  auto reply =
      f.call("emit_to", {{"event", "e"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"payload", {{"n", 1}}}});
  ASSERT_TRUE(reply && !reply->is_failure());
  EXPECT_EQ(reply->json(), "null");
  auto scripts = f.views->evaluated();
  ASSERT_EQ(scripts.size(), 2U);  // both web views with listeners of "e", sorted by label here
  std::sort(scripts.begin(), scripts.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
  EXPECT_EQ(scripts[0].label, "main");
  // Three ids that follow each other travel as a run, [first, last].
  ASSERT_EQ(any_label_main, window_main + 1);
  ASSERT_EQ(any, window_main + 2);
  ASSERT_EQ(webview_main, window_main + 3);
  const std::string main_ids = "[[" + std::to_string(window_main) + "," + std::to_string(any) + "]]";
  EXPECT_EQ(scripts[0].script, delivery("e", "{\"n\":1}", main_ids));
  EXPECT_EQ(scripts[1].label, "second");
  EXPECT_EQ(scripts[1].script, delivery("e", "{\"n\":1}", "[]"));  // nothing passes the filter, still evaluated

  f.views->clear();
  // A plain emit applies no filter: "main" gets ids 0 to 3 as [[0,3]] and "second" gets [4]. The
  // payload left out of the command arrives as null.
  f.call("emit", {{"event", "e"}});
  scripts = f.views->evaluated();
  ASSERT_EQ(scripts.size(), 2U);
  std::sort(scripts.begin(), scripts.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
  EXPECT_EQ(scripts[0].script,
            delivery("e", "null", "[[" + std::to_string(window_main) + "," + std::to_string(webview_main) + "]]"));
  EXPECT_EQ(scripts[1].script, delivery("e", "null", "[" + std::to_string(in_second) + "]"));

  // emit_to Any is emit.
  f.views->clear();
  f.call("emit_to", {{"event", "e"}, {"target", {{"kind", "Any"}}}});
  EXPECT_EQ(f.views->evaluated().size(), 2U);

  // After unlisten the id is no longer listed.
  f.views->clear();
  ASSERT_TRUE(f.call("unlisten", {{"event", "e"}, {"eventId", any}}));
  EXPECT_TRUE(f.views->scripts().empty());  // unlisten evaluates nothing
  f.call("emit_to", {{"event", "e"}, {"target", {{"kind", "Window"}, {"label", "main"}}}});
  scripts = f.views->evaluated();
  std::sort(scripts.begin(), scripts.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
  // With id 2 gone, 0 and 1 remain for this target, and two ids are too few for a run, so they are
  // listed as [0,1].
  EXPECT_EQ(scripts[0].script,
            delivery("e", "null", "[" + std::to_string(window_main) + "," + std::to_string(any_label_main) + "]"));
}

TEST(EventService, HostListenersAndHostEmit) {
  EventFixture f;
  std::vector<std::string> received;
  // A host listener is a C++ callback, not a page handler. Each call is noted as the name followed
  // by the payload, for example "e1".
  ASSERT_TRUE(f.service->listen_host("e", EmitTarget::window("main"), [&](std::string_view event, const json& payload) {
    received.push_back(std::string(event) + payload.dump());
  }));
  ASSERT_TRUE(f.service->emit("e", json(1)));
  // A web view target does not match a window listener, even with the same label, so "e2" is
  // missing from the result. The any-label target matches, and so does the emit a page sends as a
  // command.
  ASSERT_TRUE(f.service->emit_to(EmitTarget::webview("main"), "e", json(2)));
  ASSERT_TRUE(f.service->emit_to(EmitTarget::any_label("main"), "e", json(3)));
  ASSERT_TRUE(f.call("emit", {{"event", "e"}, {"payload", 4}}));
  // Read without waiting, so the callbacks must have run by the time each emit returned.
  EXPECT_EQ(received, (std::vector<std::string>{"e1", "e3", "e4"}));

  // The host functions check names too, but return an error value whose text ends with the
  // offending name, unlike the message a page gets for a command.
  const auto bad = f.service->emit("bad name", nullptr);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "only alphanumeric, '-', '/', ':', '_' permitted for event names: bad name");
  EXPECT_FALSE(f.service->emit_to(EmitTarget::app(), "a.b", nullptr));
  EXPECT_FALSE(f.service->listen_host("a b", EmitTarget::any(), {}));
}

TEST(EventService, AnswersFromThePoolThreads) {
  auto views = std::make_shared<testing::FakeWebViews>();
  views->add("main", "main");
  auto service = std::make_shared<EventService>(views);  // the shared task pool
  // Carries the id of the answering thread back to the test. A promise can be set only once, so a
  // second reply would throw.
  std::promise<std::thread::id> answered_on;
  CommandInvocation invocation(CommandInvocation::Parts{
      .webview = WebViewRef(views, "main"),
      .command = "emit",
      .service = "event",
      .payload = json{{"event", "e"}},
      .headers = {},
      .responder = CommandResponder([&](CommandResponse) { answered_on.set_value(std::this_thread::get_id()); }),
      .grants = std::nullopt,
      .access = nullptr,
      .channel_queue = nullptr});
  EXPECT_TRUE(service->handle(invocation));
  // Blocks until the reply arrives, then requires that it came from a thread other than the one
  // that called handle.
  EXPECT_TRUE(answered_on.get_future().get() != std::this_thread::get_id());
}

}  // namespace
}  // namespace quillbox::bridge
