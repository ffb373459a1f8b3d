#pragma once
// Finding elements by name, path or shown text, and writing the visible tree.

#include <ostream>
#include <string>
#include <vector>

namespace platform {
class Element;
class Stage;
}  // namespace platform

namespace targets {

// TARGET is a name ("btnSignin"), a path of names ("fields/txtUsername"), or "text:Caption",
// each optionally "#k" for the k-th match. Matches are visible elements, topmost first.
std::vector<platform::Element*> matches(platform::Stage& stage, const std::string& target);
// The text an element shows: a text field's text, else its descendants' texts joined by " ".
std::string shownText(const platform::Element& element);
bool effectivelyVisible(const platform::Element& element);
void dump(platform::Stage& stage, std::ostream& out);
// A fingerprint of everything visible: equal fingerprints mean nothing moved or changed.
std::size_t fingerprint(platform::Stage& stage);

}  // namespace targets
