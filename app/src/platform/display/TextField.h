#pragma once

#include "platform/display/Element.h"

#include <memory>
#include <string>

namespace platform {

struct TextFormat {
    enum class Align { Left, Center, Right };
    std::string font = "Roboto";  // a family the host loaded: "Roboto", "Material Icons"
    double size = 14;             // pixels in the field's own coordinates
    Color color = 0x000000;
    bool bold = false;
    bool italic = false;
    Align align = Align::Left;
    double leading = 0;  // extra pixels between lines

    bool operator==(const TextFormat&) const = default;
};

// Plain or basic-HTML text (b, i, u, br, p, font color/size/face, a), in a box of its own size.
// Setting width/height resizes the box (not the scale). With auto-size the box follows the text:
// Left keeps the left edge, Center the centre, Right the right edge; the height always follows.
// Input fields take typed text at the caret when they have the stage focus.
class TextField : public Element {
public:
    enum class AutoSize { None, Left, Center, Right };
    enum class Type { Dynamic, Input };

    TextField();
    ~TextField() override;

    const std::string& text() const { return text_; }  // plain text (UTF-8), HTML tags stripped
    void setText(const std::string& utf8);
    const std::string& htmlText() const { return html_; }
    void setHtmlText(const std::string& html);
    bool isHtml() const { return isHtml_; }

    const TextFormat& defaultTextFormat() const { return format_; }
    void setDefaultTextFormat(const TextFormat& format);
    void setTextFormat(const TextFormat& format);  // applies to the whole current text
    const TextFormat& textFormat() const { return format_; }
    const std::string& styleSheet() const { return styleSheet_; }  // kept and copied; CSS subset
    void setStyleSheet(std::string css);

    AutoSize autoSize() const { return autoSize_; }
    void setAutoSize(AutoSize a);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    bool multiline() const { return multiline_; }
    void setMultiline(bool on);
    Type type() const { return type_; }
    void setType(Type t);
    bool displayAsPassword() const { return password_; }
    void setDisplayAsPassword(bool on);
    // Typing (insertText) takes ASCII digits only and the keyboard opens on its digits;
    // setText is not filtered, so a field may still show a placeholder.
    bool digitsOnly() const { return digitsOnly_; }
    void setDigitsOnly(bool on) { digitsOnly_ = on; }
    int maxChars() const { return maxChars_; }  // 0: no limit
    void setMaxChars(int n) { maxChars_ = n; }
    // The longest text in UTF-8 bytes that typing may make (0: no limit); never half a character.
    std::size_t maxBytes() const { return maxBytes_; }
    void setMaxBytes(std::size_t n) { maxBytes_ = n; }
    bool selectable() const { return selectable_; }
    void setSelectable(bool on) { selectable_ = on; }

    // Caret and selection, in characters (code points) of text().
    int length() const;
    int caretIndex() const { return caret_; }
    void setSelection(int begin, int end);  // caret goes to end
    int selectionBegin() const { return selBegin_; }
    int selectionEnd() const { return selEnd_; }

    // Editing as a keyboard does: replaces the selection, moves the caret; emits TextChange.
    void insertText(const std::string& utf8);
    void backspace();
    void moveCaret(int delta, bool extendSelection);

    // Measured size of the laid-out text in the field's own pixels (without the 2 px gutters).
    double textWidth() const;
    double textHeight() const;
    // Character index nearest to a point in the field's own coordinates.
    int indexAtPoint(Point local) const;
    // The x offset of the caret position in the field's own coordinates.
    double caretX(int index) const;

    double width() const override;
    double height() const override;
    void setWidth(double w) override;
    void setHeight(double h) override;
    Rect localBounds() const override;

    // The visible string: the text, or bullets for a password field.
    std::string displayedText() const;

    // The laid-out text, owned by the platform's text engine.
    struct Layout;
    const Layout& layout() const;

protected:
    void leftStage() override;  // a field leaving the stage gives up the focus

private:
    void changed();
    void applyAutoSize();
    void replaceRange(int begin, int end, const std::u32string& with);
    void clampSelection();

    std::string text_;
    std::string html_;
    bool isHtml_ = false;
    std::string styleSheet_;
    TextFormat format_;
    AutoSize autoSize_ = AutoSize::None;
    bool wordWrap_ = false;
    bool multiline_ = false;
    Type type_ = Type::Dynamic;
    bool password_ = false;
    bool selectable_ = true;
    bool digitsOnly_ = false;
    int maxChars_ = 0;
    std::size_t maxBytes_ = 0;
    int caret_ = 0, selBegin_ = 0, selEnd_ = 0;
    double boxWidth_ = 100, boxHeight_ = 20;
    mutable std::unique_ptr<Layout> layout_;
};

}  // namespace platform
