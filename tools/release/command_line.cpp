// SPDX-License-Identifier: MIT
#include "tools/release/command_line.hpp"

#include <cstddef>

#include "base/utf8.hpp"

namespace quillbox::release {
namespace {

// Turns the words after the program name into one Command value, or into a failure whose text
// names the mistake. parse_command_line picks a sub-command parser by the first word, and that
// parser walks the rest through a shared Arguments cursor, filling a command struct as it goes.
// Options may come in varying order, so rules that span several options are checked as values
// arrive or after the loop. Nothing here opens a file or asks for a password; the result only
// records what to do. A help request is a successful result that carries its text.
constexpr std::string_view general_help =
    "Usage: quillbox-release <command> [options]\n"
    "\n"
    "Makes what the update server hands out: a minisign key pair, signatures of release packages\n"
    "and the release manifest (latest.json).\n"
    "\n"
    "Commands:\n"
    "  keygen     write a new key pair and print the value of QUILLBOX_UPDATER_PUBKEY\n"
    "  sign       sign release packages (FILE.sig beside each FILE)\n"
    "  manifest   write the release manifest\n"
    "\n"
    "Run quillbox-release <command> --help for a command's options.\n";

constexpr std::string_view keygen_help =
    "Usage: quillbox-release keygen [--public-key FILE] [--secret-key FILE]\n"
    "                               [--password-file FILE | --no-password] [--force]\n"
    "\n"
    "  --public-key FILE     public-key file to write (default: quillbox.pub)\n"
    "  --secret-key FILE     secret-key file to write, readable by its owner only (default: quillbox.key)\n"
    "  --password-file FILE  encrypt the secret key with the first line of FILE (default: ask twice)\n"
    "  --no-password         store the secret key unencrypted\n"
    "  --force               replace existing key files\n"
    "\n"
    "Prints the base64 public-key value to build the program with (QUILLBOX_UPDATER_PUBKEY).\n"
    "Keep the secret key outside the repository.\n";

constexpr std::string_view sign_help =
    "Usage: quillbox-release sign --secret-key FILE --release-version VERSION\n"
    "                             [--password-file FILE | --no-password] PACKAGE...\n"
    "\n"
    "  --secret-key FILE         the secret-key file from keygen\n"
    "  --release-version VERSION the release the packages belong to (Semantic Versioning 2.0)\n"
    "  --password-file FILE      the key's password is the first line of FILE (default: ask)\n"
    "  --no-password             the key is not encrypted\n"
    "\n"
    "Writes PACKAGE.sig (minisign, prehashed) with the trusted comment\n"
    "timestamp:<seconds>, file:<name> and version:<VERSION>, separated by tabs.\n";

constexpr std::string_view manifest_help =
    "Usage: quillbox-release manifest --release-version VERSION [--notes TEXT] [--pub-date DATE | --no-pub-date]\n"
    "                                 (--platform KEY URL SIGFILE)... | --package URL SIGFILE\n"
    "                                 [--output FILE]\n"
    "\n"
    "  --release-version VERSION  the release's version\n"
    "  --notes TEXT               release notes\n"
    "  --pub-date DATE            publication time, RFC 3339 (default: now)\n"
    "  --no-pub-date              write no publication time\n"
    "  --platform KEY URL SIGFILE a package for the target KEY (windows-x86_64-nsis, windows-x86_64,\n"
    "                             linux-x86_64, ...), downloaded from URL, signed by SIGFILE (static form)\n"
    "  --package URL SIGFILE      one package for every target (dynamic form)\n"
    "  --output FILE              write to FILE instead of standard output\n";

// A forward-only cursor over the argument list. It keeps a reference, so the vector must outlive
// it and stay unchanged while parsing runs; the references that take() hands out then remain valid
// as the cursor moves on.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& arguments) : m_arguments(arguments) {}
  bool done() const { return m_next >= m_arguments.size(); }
  // Does no bounds check, so done() must have returned false just before.
  const std::string& take() { return m_arguments[m_next++]; }
  // Takes the next word whatever it looks like: in "--notes --force" the notes become "--force".
  // Only the end of the list counts as a missing value.
  result<std::string> value_of(const std::string& option) {
    if (done()) return fail(option + " needs a value");
    return take();
  }

 private:
  const std::vector<std::string>& m_arguments;
  // Starts at 1 because word 0 is the command name, which parse_command_line has already read.
  std::size_t m_next = 1;
};

unexpected<error> unknown(const std::string& argument, std::string_view command) {
  return fail("unknown option " + argument + " for " + std::string(command));
}

// Handles both password options for keygen and sign, so argument must be one of the two. With
// neither given, the source keeps its defaults, which stand for asking at the terminal.
result<void> password_option(const std::string& argument, Arguments& args, PasswordSource& password) {
  if (argument == "--no-password") {
    password.none = true;
  } else {
    auto file = args.value_of(argument);
    if (!file) return unexpected(std::move(file).error());
    password.file = base::utf8_path(*file);
  }
  // Tested after either option, so the conflict is found in both orders. Repeating --password-file
  // is no conflict; the last file wins.
  if (password.none && password.file) return fail("--password-file and --no-password exclude each other");
  return {};
}

// Starts from the default file names and lets options overwrite them. This command takes no bare
// words, so a stray one ends up in the unknown-option failure.
result<Command> parse_keygen(Arguments& args) {
  KeygenCommand command;
  command.options.public_key_file = "quillbox.pub";
  command.options.secret_key_file = "quillbox.key";
  while (!args.done()) {
    const auto& argument = args.take();
    // Help wins only over what follows it: "keygen --help --bogus" shows the text, while "keygen
    // --bogus --help" has already failed.
    if (argument == "--help" || argument == "-h") return HelpCommand{std::string(keygen_help)};
    if (argument == "--public-key" || argument == "--secret-key") {
      auto file = args.value_of(argument);
      if (!file) return unexpected(std::move(file).error());
      (argument == "--public-key" ? command.options.public_key_file : command.options.secret_key_file) =
          base::utf8_path(*file);
    } else if (argument == "--password-file" || argument == "--no-password") {
      if (auto set = password_option(argument, args, command.options.password); !set) return unexpected(set.error());
    } else if (argument == "--force") {
      command.options.replace = true;
    } else {
      return unknown(argument, "keygen");
    }
  }
  // Compared after the loop because a default can collide too: "--public-key quillbox.key" alone
  // clashes with the untouched secret-key default.
  if (command.options.public_key_file == command.options.secret_key_file) {
    return fail("the public and the secret key need two different files");
  }
  return command;
}

// Options and packages may be mixed freely; packages keep the order in which they were given.
result<Command> parse_sign(Arguments& args) {
  SignCommand command;
  while (!args.done()) {
    const auto& argument = args.take();
    if (argument == "--help" || argument == "-h") return HelpCommand{std::string(sign_help)};
    if (argument == "--secret-key" || argument == "--release-version") {
      auto value = args.value_of(argument);
      if (!value) return unexpected(std::move(value).error());
      if (argument == "--secret-key") {
        command.secret_key_file = base::utf8_path(*value);
      } else {
        command.version = *value;
      }
    } else if (argument == "--password-file" || argument == "--no-password") {
      if (auto set = password_option(argument, args, command.password); !set) return unexpected(set.error());
    } else if (argument.starts_with("-")) {
      // Must come after the known options, since those begin with a dash as well. A package whose
      // own name starts with a dash has to be given with a directory in front, such as ./-name.
      return unknown(argument, "sign");
    } else {
      command.files.push_back(base::utf8_path(argument));
    }
  }
  // An empty value counts as a missing option here, so --release-version "" is refused as well.
  // The form of the version is not examined at this point.
  if (command.secret_key_file.empty()) return fail("sign needs --secret-key");
  if (command.version.empty()) return fail("sign needs --release-version");
  if (command.files.empty()) return fail("sign needs at least one package to sign");
  return command;
}

// Collects the manifest's input but leaves most rules to write_manifest: the form of the version,
// date, keys and URLs, repeated target keys, and the choice between platform entries and one
// package.
result<Command> parse_manifest(Arguments& args) {
  ManifestCommand command;
  while (!args.done()) {
    const auto& argument = args.take();
    if (argument == "--help" || argument == "-h") return HelpCommand{std::string(manifest_help)};
    if (argument == "--no-pub-date") {
      // The two date options undo each other, so the last one given wins. Both clear
      // now_as_pub_date, which therefore stays true only when neither was used.
      command.now_as_pub_date = false;
      command.input.pub_date.reset();
    } else if (argument == "--release-version" || argument == "--notes" || argument == "--pub-date" ||
               argument == "--output") {
      auto value = args.value_of(argument);
      if (!value) return unexpected(std::move(value).error());
      if (argument == "--release-version") command.input.version = *value;
      if (argument == "--notes") command.input.notes = *value;
      if (argument == "--pub-date") {
        command.input.pub_date = *value;
        command.now_as_pub_date = false;
      }
      if (argument == "--output") command.output = base::utf8_path(*value);
    } else if (argument == "--platform" || argument == "--package") {
      PackageEntry entry;
      if (argument == "--platform") {
        auto key = args.value_of(argument);
        if (!key) return fail("--platform needs KEY URL SIGFILE");
        entry.target_key = *key;
      }
      auto url = args.value_of(argument);
      auto signature = url ? args.value_of(argument) : url;
      if (!url || !signature)
        return fail(argument == "--platform" ? "--platform needs KEY URL SIGFILE" : "--package needs URL SIGFILE");
      entry.url = *url;
      entry.signature_file = base::utf8_path(*signature);
      if (argument == "--platform") {
        command.input.platforms.push_back(std::move(entry));
      } else {
        // The input has room for one package, so a second would silently replace the first.
        // Repeated --platform entries are simply appended.
        if (command.input.package) return fail("--package is given twice");
        command.input.package = std::move(entry);
      }
    } else {
      return unknown(argument, "manifest");
    }
  }
  if (command.input.version.empty()) return fail("manifest needs --release-version");
  return command;
}

}  // namespace

// The returned command holds its own copies of texts and paths, so the argument vector may go away
// afterwards. The empty list is refused first because front() needs at least one element.
result<Command> parse_command_line(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return fail("no command given");
  const auto& name = arguments.front();
  Arguments args(arguments);
  if (name == "--help" || name == "-h" || name == "help") return HelpCommand{std::string(general_help)};
  if (name == "keygen") return parse_keygen(args);
  if (name == "sign") return parse_sign(args);
  if (name == "manifest") return parse_manifest(args);
  return fail("unknown command " + name);
}

}  // namespace quillbox::release
