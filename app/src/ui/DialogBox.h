#pragma once
// The app's single modal message panel: messages, result summaries and every yes/no question
// go through it. It shows one dialog at a time and drops requests that arrive meanwhile (there
// is no queue). While a dialog shows, the panel's dim backdrop takes the presses meant for the
// screen beneath. Looks: 1 message, 2 question, 3 notice, 4 untitled question, 5 agreement.

#include "DisplayObject.h"

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ScrollableArea;
namespace platform {
class TextField;
}

class DialogBox : public DisplayObject {
public:
    // A yes-callback: either takes no argument, or takes the question's parameter (an empty
    // std::any when the question was asked without one). Both kinds convert from a lambda:
    //   yesNo("Log out?", [] { logOut(); });
    //   yesNo("Open it?", [](const std::any& id) { open(std::any_cast<int>(id)); }, 42);
    class Callback {
    public:
        Callback() = default;
        Callback(std::nullptr_t) {}
        template <class F>
        requires std::invocable<F&> Callback(F f) : plain_(std::move(f)) {}
        template <class F>
        requires(!std::invocable<F&> && std::invocable<F&, const std::any&>) Callback(F f) : withParam_(std::move(f)) {}
        explicit operator bool() const { return plain_ || withParam_; }
        // `param` nullptr: called with no argument.
        void operator()(const std::any* param) const;

    private:
        std::function<void()> plain_;
        std::function<void(const std::any&)> withParam_;
    };

    enum Look { Message = 1, Question = 2, Notice = 3, UntitledQuestion = 4, Agreement = 5 };

    DialogBox();
    ~DialogBox() override;

    bool isActive() const { return isActive_; }

    // Each returns at once; a dialog already showing makes them drop the request (the first two
    // then give false).
    bool displayMessage(const std::string& strMessage, const std::string& strTitle = "");
    bool displayMessage_(const std::string& strMessage, const std::string& strTitle = "Notice");
    void yesNo(const std::string& strMessage, Callback returnOption1, std::any param = {},
               const std::string& strTitle = "");
    void yesNo2(const std::string& strMessage, Callback returnOption1, std::any param = {},
                const std::string& strTitle = "");
    void yesNo3(const std::string& strMessage, Callback returnOption1, std::any param = {},
                const std::string& strTitle = "", const std::string& menu1 = "Yes", const std::string& menu2 = "No");

    // The question look as a choice between two things to do: the buttons show the caller's
    // labels (the layout's come back when it closes) and each runs its own action.
    void choose(const std::string& strMessage, const std::string& strTitle, const std::string& label1,
                std::function<void()> option1, const std::string& label2, std::function<void()> option2);

    // Puts away whatever shows without running any of its callbacks: for an answer that no
    // longer applies (the session it belonged to has ended).
    void dismiss();

    // What the current look shows, for automation and tests.
    static const char* lookName(int look);
    std::string shownTitle();
    std::string shownMessage();

    // The message area of a look with a scrolled container (Message/Question, 4, 5), or nullptr
    // before that look was first shown.
    ScrollableArea* messageArea(int look) const;

protected:
    void onAdded() override;

private:
    // A handler armed on one element for one event, disarmed when the dialog closes.
    class Armed {
    public:
        void arm(platform::Element& element, platform::EventType type, std::function<void()> handler);
        void disarm();

    private:
        std::weak_ptr<platform::Element> element_;
        platform::ListenerId id_ = 0;
    };

    void open(Look look);
    void fade();
    void centreOnStage();
    void showInContainer(std::shared_ptr<ScrollableArea>& area, const char* container);
    platform::TextField& messageField(const std::string& path);
    void remember(Callback callback, std::any param);
    void answerYes(bool withParam);

    // The handlers of the buttons. The agreement's buttons share those of the question.
    void ok();
    void onOption1();
    void onOption2();
    void on2Option1();
    void onChoice2();
    void check();
    void labelQuestion(const std::string& label1, const std::string& label2);
    void restoreLabels();

    bool isActive_ = false;
    Callback functionOption1_;
    std::function<void()> functionOption2_;  // the second action of a choice
    std::vector<std::string> layoutLabels_;  // the question's own labels while a choice shows others
    std::any tempParam_;
    std::shared_ptr<ScrollableArea> area_;   // msgContainer of the message and question looks
    std::shared_ptr<ScrollableArea> area2_;  // msgContainer2
    std::shared_ptr<ScrollableArea> area3_;  // msgContainer3
    Armed okButton_, yesButton_, noButton_, checkBox_;
};
