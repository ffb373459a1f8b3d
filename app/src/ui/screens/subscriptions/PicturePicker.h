#pragma once
// The picker inside a picture slot (the slot's part `image`): a tap asks the platform's picture
// source for a picture, which is scaled down to the size uploads send and then shows whole and
// centred in the slot, clipped to its rounded frame; while none is picked the slot shows an add-photo prompt. A
// cancelled choice keeps the picture shown before.
//
// Picking writes nothing. The picture stays in memory until keepPicture() writes it under
// saveName() in app storage. Whoever keeps files for a later upload calls it only once the
// upload's owner exists (the documents step: after its submission succeeded), because the
// subscriptions screen uploads whatever "sc" and "lc" files it finds under the id of the last
// submitted application: files written at pick time by a wizard that was then cancelled or
// killed would go out under an older application's id.

#include "DisplayObject.h"
#include "platform/Image.h"

#include <functional>
#include <optional>
#include <string>

class PicturePicker : public DisplayObject {
public:
    static constexpr const char* layoutName = "PicturePicker";
    // The slot symbol other layouts nest; the picker is its part `image`.
    static constexpr const char* slotLayoutName = "PictureSlot";

    // The picked picture, nullptr while none is.
    const platform::Image* picture() const { return picture_ ? &*picture_ : nullptr; }
    // Forgets the picture (and any choice still open), back to the prompt.
    void clear();

    void setSaveName(std::string name) { saveName_ = std::move(name); }
    const std::string& saveName() const { return saveName_; }
    // Writes the picture as a JPEG file named saveName() in app storage (readable by
    // Globals::readBitmapData); `done` runs once the file is completely written, with false
    // when there is no picture or save name or the write failed.
    void keepPicture(std::function<void(bool ok)> done);

    // Opens the platform's picture chooser, as a tap on the slot does; ignored while one is open.
    void pick();

protected:
    void built() override;

private:
    void show(platform::Image picture);
    void removeShownPicture();

    std::optional<platform::Image> picture_;
    std::string saveName_;
    // A choice answered after clear() belongs to what was cleared: it is dropped.
    unsigned choice_ = 0;
    bool choosing_ = false;
    platform::Element* prompt_ = nullptr;
    platform::Element* changeBadge_ = nullptr;
};
