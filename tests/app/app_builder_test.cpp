// SPDX-License-Identifier: MIT
#include "app/app_builder.hpp"

#include <gtest/gtest.h>

namespace quillbox::app {
namespace {

// Checks that the builder keeps services in the order they were added, and that a service failing
// to initialise is reported by name and stops the ones after it. Each builder test makes its own
// builder and passes it a context built from the compiled settings, which a case may edit first. A
// context that cannot be built throws, so the calling test fails there instead of going on with an
// empty result.
AppContext compiled_context() {
  auto context = build_context();
  if (!context) throw std::runtime_error(context.error().text);
  return std::move(*context);
}

TEST(AppBuilder, RegistersUpdaterThenOpenerAndInitialisesTheCompiledContext) {
  auto builder = AppBuilder::create();
  ASSERT_TRUE(builder);
  EXPECT_EQ(builder->invoke_key().text().size(), 20U);
  builder->add_service(updater_service()).add_service(opener_service());
  ASSERT_EQ(builder->services().size(), 2U);
  EXPECT_EQ(builder->services()[0].name, "updater");
  EXPECT_EQ(builder->services()[1].name, "opener");
  EXPECT_TRUE(builder->initialise_services(compiled_context()));
}

struct BrokenUpdaterCase {
  const char* name;
  std::optional<nlohmann::json> entry;  // nullopt: no "updater" entry at all
  // Null means that only the service name is compared, not the full error text.
  const char* expected;
};

TEST(AppBuilder, AnUnreadableUpdaterEntryFailsNamingTheService) {
  // The insecure case supplies a "pubkey", so the endpoint's scheme is what gets reported.
  const BrokenUpdaterCase cases[] = {
      {"missing public key", nlohmann::json{{"endpoints", nlohmann::json::array()}},
       R"(ServiceInitialization("updater", "missing field `pubkey`"))"},
      {"no entry", std::nullopt, nullptr},
      {"insecure endpoint", nlohmann::json{{"endpoints", {"http://example.com/latest.json"}}, {"pubkey", "x"}},
       R"(ServiceInitialization("updater", "The configured updater endpoint must use a secure protocol like `https`."))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppContext context = compiled_context();
    if (c.entry) {
      context.config.service_settings["updater"] = *c.entry;
    } else {
      // The compiled context already holds an "updater" entry, so it has to be erased for the
      // no-entry case.
      context.config.service_settings.erase("updater");
    }
    auto builder = AppBuilder::create();
    ASSERT_TRUE(builder);
    std::vector<std::string> initialised;
    builder->add_service(updater_service());
    // Added after the updater, so an entry in `initialised` would mean that the run went on past
    // the failure.
    builder->add_service({"opener", [&](const AppContext&, const nlohmann::json*) -> result<void> {
                            initialised.push_back("opener");
                            return {};
                          }});
    auto done = builder->initialise_services(context);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().service, "updater");
    if (c.expected) {
      EXPECT_EQ(done.error().debug_form(), c.expected);
    }
    EXPECT_TRUE(initialised.empty()) << "a service after the failed one was initialised";
  }
}

TEST(AppBuilder, SetupHookCanBeTakenOnlyOnce) {
  auto builder = AppBuilder::create();
  ASSERT_TRUE(builder);
  builder->set_setup_hook([](AppHandle&) -> result<void> { return {}; });
  EXPECT_TRUE(static_cast<bool>(builder->take_setup_hook()));
  EXPECT_FALSE(static_cast<bool>(builder->take_setup_hook()));
}

TEST(ServiceInitError, DebugFormQuotesNameAndCause) {
  EXPECT_EQ((ServiceInitError{"updater", "say \"hi\""}).debug_form(),
            R"(ServiceInitialization("updater", "say \"hi\""))");
}

}  // namespace
}  // namespace quillbox::app
