// velmora-admin: the back-end's admin work on a store, with no server running or beside one.
#include "CommandLine.h"
#include "console/StaffAccounts.h"
#include "security/Clock.h"
#include "security/PasswordHasher.h"
#include "seed/SeedLoader.h"
#include "services/access/Accounts.h"
#include "services/access/Sessions.h"
#include "services/rules/TimeText.h"
#include "store/SqliteBackup.h"
#include "store/StoreFactory.h"

#include <fstream>
#include <iostream>
#include <regex>

namespace {

using namespace velmora;

constexpr const char* kUsage =
    "usage: velmora-admin [--config FILE] --store sqlite:FILE|postgresql://... [--default-pin PIN] COMMAND\n"
    "  --config FILE: store and default-pin from the server's configuration file (its other keys are\n"
    "  the server's); the command line wins\n"
    "  load-seed FILE                 load a seed file into an empty store\n"
    "  add-user --control-id ID --type crew|allottee --first NAME --last NAME [--middle NAME]\n"
    "           [--username NAME] [--sim NUMBER] [--fleet CODE] [--status CODE]\n"
    "           [--crew CONTROL_ID --relation RELATION]\n"
    "                                 with --username the password is read from standard input\n"
    "  set-password CONTROL_ID        the new password is read from standard input\n"
    "  set-pin CONTROL_ID             the new 4-digit PIN is read from standard input\n"
    "  post-news --title TEXT --body TEXT [--image-url PATH]\n"
    "  send-fleet-message --fleet CODE [--status CODE] --body TEXT [--no-reply]\n"
    "  sms-outbox FILE                list the texts the demo SMS gateway wrote\n"
    "  sessions                       count the live sign-in sessions\n"
    "  end-sessions CONTROL_ID        sign a person out on every phone\n"
    "  backup FILE                    copy an SQLite store to a new FILE while servers run\n"
    "                                 (PostgreSQL: prints the pg_dump command to use)\n"
    "  restore FILE [--overwrite]     put a copy in place of the store; one that holds people\n"
    "                                 is replaced only with --overwrite, with its servers stopped\n"
    "  add-staff NAME ROLE            a console account: viewer, operator or administrator;\n"
    "                                 the password is read from standard input\n";

// Secrets come on standard input so that they stay out of the process list and shell history.
std::string secretFromInput(const char* what)
{
    // Reads one line and keeps it as typed, spaces included; an empty line or the end of input is
    // a usage error.
    std::string secret;
    if (!std::getline(std::cin, secret) || secret.empty())
        throw UsageError(std::string("give the ") + what + " on standard input");
    return secret;
}

std::string argument(const CommandLine& line, std::size_t index, const char* what)
{
    // Words count from the command itself: in backup copy.db, index 0 is backup and index 1 is
    // copy.db. Options and their values are not among the words, so they may stand anywhere
    // between them.
    if (line.words().size() <= index) throw UsageError(std::string("missing ") + what);
    return line.words()[index];
}

// Checks the type, the names and the crew member before reading a password, then writes the user
// and, with --crew, the relation inside one transaction.
void addUser(const CommandLine& line, Store& store, Accounts& accounts)
{
    User user;
    user.controlId = line.require("control-id");
    const std::string type = line.require("type");
    if (type != "crew" && type != "allottee") throw UsageError("--type must be crew or allottee");
    user.type = type == "crew" ? UserType::Crew : UserType::Allottee;
    user.firstName = line.require("first");
    user.middleName = line.value("middle");
    user.lastName = line.require("last");
    user.username = line.value("username");
    user.simNumber = line.value("sim");
    user.fleetCode = line.value("fleet");
    user.statusCode = line.value("status");
    if (line.has("crew")) {
        // Three things must hold: the id exists, it belongs to a crew member, and the new user is
        // an allottee. The test for a missing user comes first because the next one dereferences
        // crew.
        const auto crew = store.userByControlId(line.require("crew"));
        if (!crew || crew->type != UserType::Crew || user.type != UserType::Allottee)
            throw UsageError("--crew links an allottee to a crew member already in the store");
    }
    // Without a username there is no password sign-in, so standard input is left unread and an
    // empty password is passed on.
    const std::string password = user.username.empty() ? std::string() : secretFromInput("password");
    store.inTransaction([&] {
        accounts.add(user, password, "");
        if (line.has("crew"))
            store.addRelation(Relation{line.require("crew"), user.controlId, line.require("relation")});
    });
    std::cout << "added " << type << " " << user.controlId << " with the factory-default PIN\n";
}

// A PostgreSQL URI as it may be shown: the password comes from ~/.pgpass or PGPASSWORD instead.
std::string withoutPassword(const std::string& uri)
{
    // Cuts the password from the user part, so app:pw@ becomes app@. $1 keeps the scheme and the
    // user name; a URI with no colon there does not match and stays as it is.
    std::string shown = std::regex_replace(uri, std::regex("^([a-z]+://[^:@/]*):[^@/]*@"), "$1@");
    // The query may carry a password too: ?password=pw&a=b becomes ?a=b, since the separator
    // before it is kept and the one after it goes. ?password=pw alone leaves a bare ?, which the
    // loop below removes.
    shown = std::regex_replace(shown, std::regex("([?&])password=[^&]*&?"), "$1");
    while (shown.ends_with('&') || shown.ends_with('?')) shown.pop_back();
    return shown;
}

// A word for a POSIX shell, in single quotes.
std::string quoted(const std::string& word)
{
    // A single quote cannot appear inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    return "'" + std::regex_replace(word, std::regex("'"), "'\\''") + "'";
}

// PostgreSQL has its own consistent online copy; this program does not wrap it.
int postgresCopyAdvice(const std::string& command, const std::string& file, const std::string& spec)
{
    const std::string uri = quoted(withoutPassword(spec));
    if (command == "backup")
        std::cout << "PostgreSQL stores are copied with pg_dump, which reads one snapshot while servers run:\n"
                  << "  pg_dump --format=custom --file=" << quoted(file) << ' ' << uri << '\n';
    else
        std::cout << "PostgreSQL stores are restored with pg_restore into an empty database, servers stopped:\n"
                  << "  pg_restore --no-owner --exit-on-error --dbname=" << uri << ' ' << quoted(file) << '\n';
    std::cout << "Give the password in ~/.pgpass or PGPASSWORD, not on the command line.\n";
    // This line and status 1 let a calling script see that no copy was made, although a command
    // was printed.
    std::cerr << "velmora-admin: nothing was copied\n";
    return 1;
}

int copyCommand(const CommandLine& line, const std::string& command)
{
    const std::string file = argument(line, 1, command == "backup" ? "file for the copy" : "file of the copy");
    const std::string spec = line.require("store");
    // An empty path means the store is not an SQLite file; then only advice is printed.
    const std::string store = StoreFactory::sqliteFile(spec);
    if (store.empty()) return postgresCopyAdvice(command, file, spec);
    if (command == "backup") {
        SqliteBackup::save(store, file);
        std::cout << "copied to " << file << " (schema version " << SqliteBackup::schemaVersion(file) << ")\n";
    } else {
        // The arguments run the other way round from save: here the copy is the source and the
        // store the target.
        SqliteBackup::restore(file, store, line.has("overwrite"));
        std::cout << "restored " << file << " into " << store << "\n";
    }
    return 0;
}

void addStaff(const CommandLine& line, Store& store, const PasswordHasher& hasher, const Clock& clock)
{
    const std::string name = argument(line, 1, "staff name");
    // The role is parsed before the password is read, so a mistyped role fails without asking for
    // a secret.
    const auto role = StaffAccounts::parseRole(argument(line, 2, "role"));
    if (!role) throw UsageError("the role must be viewer, operator or administrator");
    const std::string password = secretFromInput("password");
    // No console user is signed in here, so the audit entry names the program itself as the one
    // who acted. Name and role come from the account handed to the callback.
    StaffAccounts(store, hasher, clock).add(name, *role, password, [&](const StaffMember& added) {
        store.addAudit(AuditEntry{0, clock.now(), "velmora-admin", "staff.add", added.name,
                                  std::string(StaffAccounts::roleName(added.role))});
    });
    std::cout << "added " << StaffAccounts::roleName(*role) << " " << name << "\n";
}

int run(int argc, char** argv)
{
    // The first set lists the options that take a value, the second the switches. One parser
    // serves every command, so an option that belongs to another command is accepted and has no
    // effect. From the file only store and default-pin are read; its other keys are passed over
    // instead of refused.
    const CommandLine line(argc, argv,
                           {"config", "store", "default-pin", "control-id", "type", "first", "middle", "last",
                            "username", "sim", "fleet", "status", "crew", "relation", "title", "body", "image-url"},
                           {"no-reply", "overwrite"}, FileKeys{{"store", "default-pin"}, true});
    const std::string command = argument(line, 0, "command");
    // Needs only the outbox file, so it runs before --store is required.
    if (command == "sms-outbox") {
        std::ifstream outbox(argument(line, 1, "outbox file"));
        if (!outbox) throw std::runtime_error("cannot read the outbox file");
        std::cout << outbox.rdbuf();
        return 0;
    }
    // copyCommand works on the store through its path, so it must branch off before this program
    // opens the store itself.
    if (command == "backup" || command == "restore") return copyCommand(line, command);
    const auto store = StoreFactory::open(line.require("store"), 1);
    const SystemClock clock;
    const PasswordHasher hasher;
    Accounts accounts(*store, hasher, line.value("default-pin", "1234"));
    if (command == "load-seed") {
        // A store that already holds data is left alone, and that is not an error: the status
        // stays 0.
        const bool loaded = SeedLoader(*store, accounts, clock).loadIfEmpty(argument(line, 1, "seed file"));
        std::cout << (loaded ? "seed loaded\n" : "the store already holds data; nothing loaded\n");
    } else if (command == "add-user") {
        addUser(line, *store, accounts);
    } else if (command == "set-password") {
        accounts.setPassword(argument(line, 1, "control id"), secretFromInput("password"));
        std::cout << "password set\n";
    } else if (command == "set-pin") {
        accounts.setPin(argument(line, 1, "control id"), secretFromInput("PIN"));
        std::cout << "PIN set\n";
    } else if (command == "post-news") {
        store->addEntry("news", "",
                        Entry{"", Fields{{"title", line.require("title")},
                                         {"entry_date", TimeText::dateTime(clock.now())},
                                         {"body", line.require("body")},
                                         {"image_url", line.value("image-url")}}});
        std::cout << "news posted\n";
    } else if (command == "send-fleet-message") {
        // The switch is turned round: without --no-reply the field is true. An absent --status
        // goes in as empty text.
        store->addFleetMessage(FleetMessage{0, line.require("fleet"), line.value("status"), line.require("body"),
                                            !line.has("no-reply"), clock.now()});
        std::cout << "fleet message sent\n";
    } else if (command == "sessions") {
        std::cout << store->countSessions(clock.now() - Sessions::kLifetimeSeconds) << " live sessions\n";
    } else if (command == "add-staff") {
        addStaff(line, *store, hasher, clock);
    } else if (command == "end-sessions") {
        std::cout << store->deleteSessionsOf(argument(line, 1, "control id")) << " sessions ended\n";
    } else {
        // Reached only after the store has been opened, so a mistyped command without --store is
        // first reported as the missing store.
        throw UsageError("unknown command " + command);
    }
    return 0;
}

}  // namespace

// UsageError must be caught first, since it is itself a std::exception and the general handler
// would take it. It ends with the usage text and status 2; other exceptions give their message
// alone and status 1.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "velmora-admin: " << error.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "velmora-admin: " << error.what() << '\n';
        return 1;
    }
}
