#pragma once
// The wizard's last step: pictures of the certificate of salary (3A) and of the latest
// contract (3B), the terms box, and the submission of the whole form. A submitted application's
// id is kept as "pendingiD"; only then are both pictures written as the files "sc" and "lc"
// (so a cancelled wizard leaves none behind for the subscriptions screen to upload under an
// older id) and the wizard closes. The subscriptions screen's resumption sends them, each once,
// and deletes each file once the server has it; a picture whose file could not be written is
// sent as it is.

#include "DisplayObject.h"
#include "Globals.h"

#include <memory>

class PicturePicker;
class SubscriptionForm;

class SubscriptionFilesForm : public DisplayObject {
public:
    static constexpr const char* layoutName = "SubscriptionFilesForm";
    static constexpr const char* noCertificate = "Please upload a copy of your Certificate of Salary (3A)";
    static constexpr const char* noContract = "Please upload a copy of your Latest Contract (3B)";
    static constexpr const char* noTerms =
        "Please specify that you agree with the Velmora Terms and Conditions before proceeding.";
    static constexpr const char* submitQuestion = "Are you sure you want to submit this subscription application form?";
    static constexpr const char* submittingText = "Submitting application form, please wait...";
    static constexpr const char* submitted =
        "Your subscription application has been submitted. Please allow 3-5 business days for approval.";
    static constexpr const char* submitFailed =
        "Unable to connect to Corvalen Servers. Please check your network connection and try again.";
    static constexpr const char* cancelQuestion =
        "Are you sure you want to cancel this registration? Any unsaved changes will be lost.";
    enum Box { Ticked = 1, Unticked = 2 };

    static std::shared_ptr<SubscriptionFilesForm> make();

    PicturePicker& salaryCertificate() const { return *certificate_; }
    PicturePicker& latestContract() const { return *contract_; }
    bool termsAccepted() const;

protected:
    void built() override;

private:
    void proceed();
    void submit();
    void keepForUpload(const std::weak_ptr<SubscriptionForm>& wizard);
    static void close(const std::weak_ptr<SubscriptionForm>& wizard);

    PicturePicker* certificate_ = nullptr;
    PicturePicker* contract_ = nullptr;
    platform::Symbol* chkTOC_ = nullptr;
    bool submitting_ = false;
};
