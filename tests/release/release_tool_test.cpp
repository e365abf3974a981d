// SPDX-License-Identifier: MIT
// quillbox-release as the maker runs it, checked against Debian's minisign in both directions
// and against the updater's own manifest reader and signature check.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "release_tool_fixture.hpp"
#include "update/release_manifest.hpp"

namespace quillbox::release {
namespace {

namespace fs = std::filesystem;
using test::read;
using test::ReleaseTool;
using test::write;

// The steps share one folder and build on each other's files, so steps that create keys or
// signatures stop the test on failure, while most checks let it go on.
TEST_F(ReleaseTool, MinisignAcceptsOurSignaturesAndWeAcceptMinisigns) {
  // Ours: plain key pair, signature checked by minisign.
  ASSERT_EQ(tool("keygen --public-key ours.pub --secret-key ours.key --no-password").exit_code, 0);
  // No output path is given: the signature lands beside the package as package.exe.sig, where the
  // next checks look for it.
  const auto signed_ours = tool("sign --secret-key ours.key --no-password --release-version 1.2.3 package.exe");
  ASSERT_EQ(signed_ours.exit_code, 0) << signed_ours.err;
  const auto checked = shell("minisign -V -p ours.pub -m package.exe -x package.exe.sig");
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  // minisign prints the trusted comment of a signature it accepts, so finding the version there
  // shows that sign put it under the signature's protection.
  EXPECT_NE(checked.out.find("version:1.2.3"), std::string::npos) << checked.out;
  EXPECT_EQ(verify_with_updater("package.exe", "package.exe.sig", "ours.pub"), "verified");

  // Theirs: minisign's key signs with our tool, minisign's signatures (both forms) pass our check.
  ASSERT_EQ(shell("minisign -G -W -p theirs.pub -s theirs.key").exit_code, 0);
  // This replaces the package.exe.sig made with ours.key, so every check against ours.pub has to
  // come before it.
  ASSERT_EQ(tool("sign --secret-key theirs.key --no-password --release-version 2.0.0 package.exe").exit_code, 0);
  EXPECT_EQ(shell("minisign -V -p theirs.pub -m package.exe -x package.exe.sig").exit_code, 0);
  ASSERT_EQ(shell("minisign -S -W -s theirs.key -m package.exe -x prehashed.minisig").exit_code, 0);
  // With -l minisign signs the file's bytes themselves; without it, as above, it signs a hash of
  // them. The updater has to accept both.
  ASSERT_EQ(shell("minisign -S -l -W -s theirs.key -m package.exe -x legacy.minisig").exit_code, 0);
  EXPECT_EQ(verify_with_updater("package.exe", "prehashed.minisig", "theirs.pub"), "verified");
  EXPECT_EQ(verify_with_updater("package.exe", "legacy.minisig", "theirs.pub"), "verified");
  // What keygen prints is the build setting's value: the base64 of the public-key file.
  const auto printed = tool("keygen --public-key p2.pub --secret-key p2.key --no-password").out;
  // The comparison is exact: one line of base64 and nothing else on standard output, so the output
  // can be pasted or captured as it is.
  EXPECT_EQ(printed, base::base64_encode(read(at("p2.pub"))) + "\n");
}

TEST_F(ReleaseTool, SecretKeyIsNeverWorldReadable) {
  // A permissive umask and a planted world-readable file at the path must not leak the key.
  write(at("planted.key"), "old");
  fs::permissions(at("planted.key"), fs::perms::all);
  // Without --force an existing file is an error, and its old content must survive the attempt.
  const auto refused = tool("keygen --public-key a.pub --secret-key planted.key --no-password");
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_EQ(read(at("planted.key")), "old");
  // The umask has to be set in the same shell that starts the tool, so this calls shell() and not
  // tool(). With umask 000 nothing is masked off, and a file created with default permissions
  // would end up as 0666.
  const auto replaced = shell(std::string("umask 000 && '") + QUILLBOX_RELEASE_TOOL +
                              "' keygen --public-key a.pub --secret-key planted.key --no-password --force");
  ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
  struct stat info {};
  ASSERT_EQ(::stat(at("planted.key").c_str(), &info), 0);
  // The mask drops the file-type bits and keeps the permissions: 0100600 & 0777 is 0600. The
  // planted file had every permission, so keeping its old mode would fail here.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A link planted at the path is not followed to write the key elsewhere.
  fs::create_symlink(at("elsewhere"), at("link.key"));
  // The link's target does not exist, so an existence check that follows links would find nothing
  // in the way. The tool has to notice the link itself.
  EXPECT_NE(tool("keygen --public-key b.pub --secret-key link.key --no-password").exit_code, 0);
  EXPECT_FALSE(fs::exists(at("elsewhere")));
}

TEST_F(ReleaseTool, ManifestIsWhatTheUpdaterReads) {
  ASSERT_EQ(tool("keygen --public-key k.pub --secret-key k.key --no-password").exit_code, 0);
  write(at("quillbox.deb"), "!<arch>\n");
  // One call signs both packages and leaves package.exe.sig and quillbox.deb.sig, which the
  // manifest command below reads.
  ASSERT_EQ(tool("sign --secret-key k.key --no-password --release-version 1.4.0 package.exe quillbox.deb").exit_code,
            0);
  // A URL's file name must match the name that was signed. The second URL passes only if %2E is
  // decoded to a dot and the query is left out of the comparison: quillbox%2Edeb?mirror=1 stands
  // for quillbox.deb.
  const auto made = tool(
      "manifest --release-version 1.4.0 --notes 'Faster start' --pub-date 2026-01-02T03:04:05+01:00 "
      "--platform windows-x86_64-nsis https://dl.example/1.4.0/package.exe package.exe.sig "
      "--platform linux-x86_64 https://dl.example/1.4.0/quillbox%2Edeb?mirror=1 quillbox.deb.sig --output latest.json");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const auto json = nlohmann::json::parse(read(at("latest.json")));
  // The date keeps its +01:00 offset as typed and is not converted to UTC.
  EXPECT_EQ(json["pub_date"], "2026-01-02T03:04:05+01:00");
  const auto manifest = update::ReleaseManifest::from_json(json).value();
  EXPECT_EQ(manifest.version.to_string(), "1.4.0");
  EXPECT_EQ(manifest.notes, "Faster start");
  const auto windows = manifest.select({"windows-x86_64-nsis", "windows-x86_64"}, false).value();
  EXPECT_EQ(windows.package.url.href(), "https://dl.example/1.4.0/package.exe");
  const auto data = read(at("package.exe"));
  // The manifest's signature goes in unchanged, whereas verify_with_updater has to encode the .sig
  // file first: the manifest already carries the base64 form.
  EXPECT_TRUE(update::verify_signature(std::as_bytes(std::span(data)), windows.package.signature,
                                       base::base64_encode(read(at("k.pub")))));
  // The decoding serves only the name check; the URL itself keeps its %2E and its query.
  EXPECT_EQ(manifest.select({"linux-x86_64"}, false).value().package.url.href(),
            "https://dl.example/1.4.0/quillbox%2Edeb?mirror=1");

  // --package takes the place of the platform entries, and without --output the JSON goes to
  // standard output. The signature was made for 1.4.0, so v1.4.0 must count as the same version.
  const auto dynamic =
      tool("manifest --release-version v1.4.0 --no-pub-date --package https://dl.example/package.exe package.exe.sig");
  ASSERT_EQ(dynamic.exit_code, 0) << dynamic.err;
  const auto dynamic_json = nlohmann::json::parse(dynamic.out);
  EXPECT_FALSE(dynamic_json.contains("pub_date"));
  EXPECT_FALSE(dynamic_json.contains("platforms"));
  EXPECT_EQ(update::ReleaseManifest::from_json(dynamic_json).value().version.to_string(), "1.4.0");
}

TEST_F(ReleaseTool, BadInputFailsClearly) {
  ASSERT_EQ(tool("keygen --public-key k.pub --secret-key k.key --no-password").exit_code, 0);
  ASSERT_EQ(tool("sign --secret-key k.key --no-password --release-version 1.0.0 package.exe").exit_code, 0);
  // AAAA is well-formed base64 but decodes to three bytes, far too few for a key.
  write(at("garbage.key"), "untrusted comment: x\nAAAA\n");
  // The cases rely on k.key, on package.exe.sig signed for 1.0.0, and on the fixture's password
  // file. Each is meant to fail for the reason in its error text, so keep the other arguments
  // acceptable where the order of the tool's checks could matter.
  const struct {
    std::string arguments;
    std::string error;
  } cases[] = {
      {"", "no command given"},
      {"publish", "unknown command publish"},
      {"sign --secret-key k.key --no-password package.exe", "sign needs --release-version"},
      {"sign --secret-key k.key --no-password --release-version 1.0 package.exe", "is not a Semantic Versioning"},
      {"sign --secret-key k.key --no-password --release-version 1.0.0 missing.exe", "cannot open"},
      {"sign --secret-key garbage.key --no-password --release-version 1.0.0 package.exe",
       "Invalid encoding in minisign data"},
      {"sign --secret-key k.key --no-password --password-file password --release-version 1.0.0 package.exe",
       "exclude each other"},
      {"manifest --release-version 1.0.0 --platform windows-x86_64-zip https://a/b package.exe.sig", "is not os-arch"},
      {"manifest --release-version 1.0.0 --platform linux-x86_64 ftp://a/b package.exe.sig",
       "not an absolute http(s) URL"},
      {"manifest --release-version 1.0.0 --platform linux-x86_64 https://a/b package.exe",
       "is not a minisign signature"},
      {"manifest --release-version 1.0.0 --pub-date yesterday --package https://a/b package.exe.sig",
       "not an RFC 3339"},
      {"manifest --release-version 1.0.0 --platform linux-x86_64 https://a/package.exe package.exe.sig --platform "
       "linux-x86_64 https://a/package.exe package.exe.sig",
       "given twice"},
      // A signature listed under another file's URL: the updater would download that file and refuse it.
      {"manifest --release-version 1.0.0 --platform windows-x86_64-nsis https://a/quillbox_1.0.0_amd64.deb "
       "package.exe.sig",
       "signs the file package.exe, not quillbox_1.0.0_amd64.deb"},
      {"manifest --release-version 1.0.0 --package https://a/package.exe.old package.exe.sig",
       "signs the file package.exe, not package.exe.old"},
      // A signature of another release cannot be listed under this one.
      {"manifest --release-version 1.1.0 --package https://a/b package.exe.sig", "signs version 1.0.0, not 1.1.0"},
      {"manifest --release-version 1.0.0", "either platform entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto outcome = tool(c.arguments);
    EXPECT_NE(outcome.exit_code, 0);
    // The error is a fragment, so the tool may add more words around it.
    EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    // A manifest may be written to standard output, so a failed run must leave nothing there that
    // could be taken for one.
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
  }
  // Help that was asked for is a success: exit code 0 and text on standard output, unlike the
  // empty command line above, which is an error.
  for (const auto* help : {"--help", "keygen --help", "sign --help", "manifest --help"}) {
    const auto outcome = tool(help);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_NE(outcome.out.find("Usage: quillbox-release"), std::string::npos);
  }
}

}  // namespace
}  // namespace quillbox::release
