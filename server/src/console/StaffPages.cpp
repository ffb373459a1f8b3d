/*
 * Builds the staff administration page and carries out the four actions its forms post.
 * addRoutes() registers the five handlers for administrators; show() draws the table and the add
 * form, with memberRow() supplying the buttons of each row. The actions answer through seeOther()
 * to /staff with a notice telling the outcome. Changes share one transaction with their audit
 * line, and a refusal found before the transaction writes nothing.
 */
#include "console/StaffPages.h"

#include <stdexcept>

namespace velmora {

StaffPages::StaffPages(ConsoleContext& context) : context_(context) {}

// The handlers keep this pointer, so the object must outlive the routes it registers with.
void StaffPages::addRoutes()
{
    auto& routes = context_.routes;
    routes.page("/staff", StaffRole::Administrator, [this](const StaffRequest& request) { return show(request); });
    routes.action("/staff/add", StaffRole::Administrator, [this](const StaffRequest& request) { return add(request); });
    routes.action("/staff/disable", StaffRole::Administrator,
                  [this](const StaffRequest& request) { return setDisabled(request, true); });
    routes.action("/staff/enable", StaffRole::Administrator,
                  [this](const StaffRequest& request) { return setDisabled(request, false); });
    routes.action("/staff/unlock", StaffRole::Administrator,
                  [this](const StaffRequest& request) { return unlock(request); });
}

// Returns finished markup, which show() puts into the cell without escaping. Each button is a form
// of its own, carrying the request's form token and the member's name as a hidden field.
std::string StaffPages::memberRow(const StaffRequest& request, const StaffMember& member) const
{
    const std::string name = HtmlPage::hidden("name", member.name);
    std::string actions =
        HtmlPage::form("/staff/unlock", request.formToken, name + HtmlPage::button("Lift lock-out", "quiet"), "inline");
    // One's own row offers neither Enable nor Disable. setDisabled() makes the same check by name,
    // because leaving out a button does not stop a form from being posted.
    if (member.id != request.staff.id)
        actions += member.disabled ? HtmlPage::form("/staff/enable", request.formToken,
                                                    name + HtmlPage::button("Enable", "quiet"), "inline")
                                   : HtmlPage::form("/staff/disable", request.formToken,
                                                    name + HtmlPage::confirmBox("Disable " + member.name) +
                                                        HtmlPage::button("Disable", "danger"),
                                                    "inline");
    return actions;
}

Response StaffPages::show(const StaffRequest& request) const
{
    // Cells are handed over as HTML, so the name and date are escaped here; the five of each row
    // follow the order of the headings below.
    std::vector<std::vector<std::string>> rows;
    for (const auto& member : context_.services.store.staffMembers())
        rows.push_back({HtmlPage::escape(member.name), std::string(StaffAccounts::roleName(member.role)),
                        member.disabled ? "disabled" : "active", HtmlPage::escape(HtmlPage::dateTime(member.createdAt)),
                        memberRow(request, member)});
    // The first of each pair comes back as the posted role and goes through parseRole(), so it
    // must be a spelling that function accepts. The least powerful role is preselected.
    const std::vector<std::pair<std::string, std::string>> roles = {
        {"viewer", "viewer: reads"},
        {"operator", "operator: reads and acts"},
        {"administrator", "administrator: also manages staff"}};
    // The 10 in the password label repeats StaffAccounts::kMinPasswordSize by hand; change both
    // together.
    const std::string addForm =
        "<h2>Add a staff member</h2>" +
        HtmlPage::form("/staff/add", request.formToken,
                       HtmlPage::input("Name", "name", {}, "text", "required autocomplete=\"off\"") +
                           HtmlPage::select("Role", "role", roles, "viewer") +
                           HtmlPage::input("Password (at least 10 characters)", "password", {}, "password",
                                           "required autocomplete=\"new-password\"") +
                           HtmlPage::input("Password again", "password2", {}, "password",
                                           "required autocomplete=\"new-password\"") +
                           HtmlPage::button("Add"));
    const std::string content =
        HtmlPage::table("Staff", {"Name", "Role", "State", "Added", "Actions"}, rows, "No staff yet.") + addForm;
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Staff", "/staff"), content));
}

Response StaffPages::add(const StaffRequest& request) const
{
    const std::string name = request.form.value("name");
    const auto role = StaffAccounts::parseRole(request.form.value("role"));
    if (!role) return context_.routes.seeOther("/staff", "Choose a role.", true);
    if (request.form.value("password") != request.form.value("password2"))
        return context_.routes.seeOther("/staff", "The two passwords differ.", true);
    try {
        context_.accounts.add(name, *role, request.form.value("password"), [&](const StaffMember& added) {
            context_.audit.record(request.staff, "staff.add", added.name, StaffAccounts::roleName(added.role));
        });
    } catch (const std::invalid_argument& refused) {
        return context_.routes.seeOther("/staff", std::string("Not added: ") + refused.what() + ".", true);
    }
    return context_.routes.seeOther("/staff", "Added " + name + ".");
}

Response StaffPages::setDisabled(const StaffRequest& request, bool disabled) const
{
    const std::string name = request.form.value("name");
    // Tested ahead of the confirmation and for both directions, so administrators cannot change
    // the state of their own account here.
    if (name == request.staff.name) return context_.routes.seeOther("/staff", "You cannot disable yourself.", true);
    if (disabled && !request.confirmed())
        return context_.routes.seeOther("/staff", "Tick the box to confirm, then press Disable again.", true);
    Store& store = context_.services.store;
    bool found = false;
    store.inTransaction([&] {
        found = store.setStaffDisabled(name, disabled);
        // Leaves before the audit line when the name is unknown. It also lets the lookup below
        // dereference staffByName() without a test, as the update in the same transaction has just
        // found that name.
        if (!found) return;
        // A disabled member's open sessions end with it, not at their expiry.
        if (disabled) store.deleteStaffSessionsOf(store.staffByName(name)->id);
        context_.audit.record(request.staff, disabled ? "staff.disable" : "staff.enable", name);
    });
    if (!found) return context_.routes.seeOther("/staff", "No staff member is named " + name + ".", true);
    return context_.routes.seeOther("/staff", (disabled ? "Disabled " : "Enabled ") + name + ".");
}

Response StaffPages::unlock(const StaffRequest& request) const
{
    const std::string name = request.form.value("name");
    // Neither membership nor an existing lock is checked: the audit line is written for whatever
    // name was posted, and the notice accordingly speaks of any lock-out.
    context_.services.store.inTransaction([&] {
        context_.accounts.unlock(name);
        context_.audit.record(request.staff, "staff.unlock", name);
    });
    return context_.routes.seeOther("/staff", "Lifted any lock-out of " + name + ".");
}

}  // namespace velmora
