#include "ui/screens/subscriptions/SubscriptionFilesForm.h"

#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/DialogBox.h"
#include "ui/screens/subscriptions/PicturePicker.h"
#include "ui/screens/subscriptions/SubscriptionForm.h"
#include "ui/screens/subscriptions/SubscriptionsScreen.h"

using platform::Event;
using platform::EventType;
namespace Api = ContentApi;

namespace {

void show(const std::string& message)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message);
}

std::string fullAddress(std::string_view path)
{
    return Globals::CMSAPIURL + std::string(Api::BasePath) + std::string(path);
}

// The application's id: the text of the answer's first element; "" when the answer holds none.
std::string applicationId(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!reader.ok() || !reader.root().isElement()) return "";
    const auto elements = reader.root().elements();
    return elements.empty() ? "" : elements.front().text();
}

}  // namespace

std::shared_ptr<SubscriptionFilesForm> SubscriptionFilesForm::make()
{
    return platform::LayoutLibrary::instance().create<SubscriptionFilesForm>(layoutName);
}

bool SubscriptionFilesForm::termsAccepted() const
{
    return chkTOC_->currentLook() == Ticked;
}

void SubscriptionFilesForm::built()
{
    certificate_ = &part<PicturePicker>("imgSalaryCertificate/image");
    contract_ = &part<PicturePicker>("imgLatestContract/image");
    certificate_->setSaveName(SubscriptionsScreen::salaryCertificateFile);
    contract_->setSaveName(SubscriptionsScreen::latestContractFile);
    chkTOC_ = &part<platform::Symbol>("chkTOC");
    chkTOC_->gotoLook(Unticked);
    part("btnTOC").on(EventType::Press, [this](Event&) { chkTOC_->gotoLook(termsAccepted() ? Unticked : Ticked); });
    part("btnCancel").on(EventType::Press, [](Event&) { SubscriptionForm::confirmCancel(cancelQuestion); });
    part("btnProceed").on(EventType::Press, [this](Event&) { proceed(); });
}

void SubscriptionFilesForm::proceed()
{
    if (!certificate_->picture()) return show(noCertificate);
    if (!contract_->picture()) return show(noContract);
    if (!termsAccepted()) return show(noTerms);
    std::weak_ptr<platform::Element> self = weak_from_this();
    if (Globals::dialogBox)
        Globals::dialogBox->yesNo(submitQuestion, [self] {
            if (auto s = std::static_pointer_cast<SubscriptionFilesForm>(self.lock()); s && s->onStage()) s->submit();
        });
}

void SubscriptionFilesForm::submit()
{
    const auto form = SubscriptionForm::current();
    // One submission at a time: a second one would file the application twice.
    if (!form || submitting_) return;
    submitting_ = true;
    std::weak_ptr<platform::Element> self = weak_from_this();
    const auto alive = [self] { return std::static_pointer_cast<SubscriptionFilesForm>(self.lock()); };
    Globals::httpGet(
        fullAddress(Api::Subscribe),
        [alive, wizard = std::weak_ptr<SubscriptionForm>(form)](const std::string& answer) {
            const std::string id = applicationId(answer);
            auto s = alive();
            // Without an id nothing can be uploaded for it: the applicant may try again.
            if (id.empty()) {
                if (s) s->submitting_ = false;
                return show(submitFailed);
            }
            // The server holds the application now: its id is kept even when the step is gone,
            // and the step stays busy until the wizard closes.
            Globals::saveFile(SubscriptionsScreen::pendingIdEntry, id);
            show(submitted);
            if (s) s->keepForUpload(wizard);
        },
        [alive](const std::string&) {
            if (auto s = alive()) s->submitting_ = false;
            show(submitFailed);
        },
        submittingText, form->formDetails(), true);
}

// Closes the wizard that submitted, never one opened after it.
void SubscriptionFilesForm::close(const std::weak_ptr<SubscriptionForm>& wizard)
{
    if (auto form = wizard.lock(); form && form == SubscriptionForm::current()) form->cancel();
}

// Both files are written before the wizard closes, so the resumption finds them; it runs here
// too, for a wizard closed meanwhile. The pictures travel by value: the step goes with the wizard.
void SubscriptionFilesForm::keepForUpload(const std::weak_ptr<SubscriptionForm>& wizard)
{
    // Picked before proceeding, and a picker only ever replaces its picture.
    if (!certificate_->picture() || !contract_->picture()) return close(wizard);
    const auto waiting = std::make_shared<int>(2);
    const auto keptAs = [waiting, wizard](std::string file, platform::Image picture) {
        return [waiting, wizard, file = std::move(file), picture = std::move(picture)](bool ok) {
            if (!ok) SubscriptionsScreen::uploadPicture(file, picture);
            if (--*waiting > 0) return;
            close(wizard);
            SubscriptionsScreen::checkAndUploadFiles();
        };
    };
    certificate_->keepPicture(keptAs(certificate_->saveName(), *certificate_->picture()));
    contract_->keepPicture(keptAs(contract_->saveName(), *contract_->picture()));
}
