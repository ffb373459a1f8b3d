#pragma once
// The cache store's copies of one person's records (the crew records, the load transactions,
// the subscriptions list) outlive log-out, so that the same person still has them offline the
// next time. They belong to the person who was signed in when they were stored, whom the
// entry "recordsOwner" names; when anyone else's session begins, they are emptied first, so
// that a family member signing in on the same phone never sees them. The entries keep their
// names and rows: emptied, they read as no copy, as when crew records may not be kept.

#include <string>
#include <string_view>
#include <vector>

class RecordOwner {
public:
    RecordOwner() = delete;

    static constexpr const char* ownerEntry = "recordsOwner";

    // The entries that hold one person's records.
    static const std::vector<std::string_view>& personalEntries();

    // A session of `controlId` begins: a sign-in, or (restored) the start of a remembered user.
    // Copies from before owners were recorded belong to nobody known: a sign-in empties them,
    // while a remembered user, who has been signed in all along, keeps them.
    static void claim(const std::string& controlId, bool restored);
};
