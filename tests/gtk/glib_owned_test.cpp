// SPDX-License-Identifier: MIT
// The GLib owners against real GObjects: a weak reference tells when one is finalised.
#include <gtest/gtest.h>

#include <utility>

#include "gtk/glib_owned.hpp"

namespace quillbox::glib {
namespace {

void count_finalised(gpointer data, GObject*) { ++*static_cast<int*>(data); }

// A fresh object whose finalisation adds one to `finalised`.
GObject* watched(int& finalised) {
  auto* instance = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_weak_ref(instance, &count_finalised, &finalised);
  return instance;
}

TEST(GlibOwned, ReleasesItsReferenceOnceWhenItGoesOutOfScope) {
  int finalised = 0;
  {
    const object<GObject> owner(watched(finalised));
    EXPECT_EQ(finalised, 0);
  }
  EXPECT_EQ(finalised, 1);
}

TEST(GlibOwned, MovingHandsTheReferenceOverWithoutReleasingIt) {
  int finalised = 0;
  object<GObject> first(watched(finalised));
  GObject* raw = first.get();
  object<GObject> second(std::move(first));
  EXPECT_EQ(first, nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(second.get(), raw);
  EXPECT_EQ(finalised, 0);

  object<GObject> third;
  third = std::move(second);
  EXPECT_EQ(finalised, 0);
  third.reset();
  EXPECT_EQ(finalised, 1);
}

TEST(GlibOwned, AssigningOverAnOwnerReleasesWhatItHeld) {
  int first_finalised = 0;
  int second_finalised = 0;
  object<GObject> owner(watched(first_finalised));
  owner = object<GObject>(watched(second_finalised));
  EXPECT_EQ(first_finalised, 1);
  EXPECT_EQ(second_finalised, 0);
  owner.reset();
  EXPECT_EQ(second_finalised, 1);
}

TEST(GlibOwned, NewRefKeepsTheObjectAliveForTheCallerToo) {
  int finalised = 0;
  GObject* instance = watched(finalised);
  {
    const object<GObject> extra = new_ref(instance);
    EXPECT_EQ(extra.get(), instance);
  }
  EXPECT_EQ(finalised, 0);
  g_object_unref(instance);
  EXPECT_EQ(finalised, 1);
  EXPECT_EQ(new_ref(static_cast<GObject*>(nullptr)), nullptr);
}

TEST(GlibOwned, ABytesOwnerFreesTheCopyWithItsLastReference) {
  int finalised = 0;
  // The bytes hold the object as their owner; it goes when the bytes go.
  GObject* instance = watched(finalised);
  bytes owner(g_bytes_new_with_free_func("abc", 3, &g_object_unref, instance));
  bytes moved(std::move(owner));
  EXPECT_EQ(finalised, 0);
  moved.reset();
  EXPECT_EQ(finalised, 1);
}

TEST(GlibOwned, AVariantOwnerDropsItsReferenceOnly) {
  variant owner(g_variant_ref_sink(g_variant_new_uint32(7)));
  GVariant* kept = g_variant_ref(owner.get());
  owner.reset();
  EXPECT_EQ(g_variant_get_uint32(kept), 7U);
  g_variant_unref(kept);
}

bool read_file(const char* path, error& failure) {
  gchar* raw_contents = nullptr;
  const bool read = g_file_get_contents(path, &raw_contents, nullptr, out(failure)) != FALSE;
  const text contents(raw_contents);
  return read;
}

TEST(GlibOwned, OutTakesTheCallsErrorWhenTheExpressionEnds) {
  error failure;
  EXPECT_FALSE(read_file("/nonexistent/quillbox/glib-owned", failure));
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(g_error_matches(failure.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT));

  // A call that succeeds leaves no error behind, not the one from before.
  EXPECT_TRUE(read_file("/proc/self/stat", failure));
  EXPECT_EQ(failure, nullptr);
}

TEST(GlibOwned, TextAndStringArrayOwnersFreeGlibAllocations) {
  // Under AddressSanitizer a leak or a wrong free here fails the run.
  const text joined(g_strjoin("/", "a", "b", nullptr));
  EXPECT_STREQ(joined.get(), "a/b");
  const strv parts(g_strsplit("a,b,c", ",", -1));
  EXPECT_EQ(g_strv_length(parts.get()), 3U);
  list links(g_list_append(g_list_append(nullptr, parts.get()[0]), parts.get()[1]));
  EXPECT_EQ(g_list_length(links.get()), 2U);
  links.reset();  // the links only: the strings stay with `parts`
  EXPECT_STREQ(parts.get()[1], "b");
}

}  // namespace
}  // namespace quillbox::glib
