/*
 * Turns layout XML into display objects in two stages. Loading parses each document into Node
 * trees, checks tags and attribute values, and merges the result into one shared Impl. Creating
 * looks a symbol up and recurses through createSymbol, fill, build and buildNested, which share a
 * stack of symbol names so that a symbol containing itself is reported instead of recursing
 * forever. Attribute values stay strings until an element is built, and palette names are resolved
 * at that point too, so the order of files does not matter to a colour reference. Errors found in
 * a node are thrown as LayoutError with its file and line.
 */
#include "platform/display/LayoutLibrary.h"

#include "platform/display/Bitmap.h"
#include "platform/display/Fonts.h"
#include "platform/display/TextField.h"
#include "platform/render/QtImage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace platform {

namespace {

// One element of a layout file, kept with where it was written for error messages.
struct Node {
    std::string tag;
    // The transparent comparator lets attr() search with a string_view without building a string.
    std::map<std::string, std::string, std::less<>> attrs;
    std::vector<Node> children;
    std::string where;  // "file:line"

    // Returns null for an absent attribute, while a present but empty one gives a pointer to an
    // empty string. The pointer refers into this node and must not outlive it.
    const std::string* attr(std::string_view name) const
    {
        auto it = attrs.find(name);
        return it == attrs.end() ? nullptr : &it->second;
    }
};

// Chooses the check that checkValue applies to an attribute.
enum class Kind { Number, Bool, Colour, Text, Align, AutoSize, Caps, Points };

// The kind depends on the attribute name alone, so a name has the same type on whichever element
// carries it. An attribute added to tagAttributes() needs an entry here as well, because
// checkValue looks it up with at(), which throws std::out_of_range for an unknown name.
const std::map<std::string, Kind, std::less<>>& attributeKinds()
{
    static const std::map<std::string, Kind, std::less<>> kinds = {
        {"x", Kind::Number},       {"y", Kind::Number},          {"w", Kind::Number},         {"h", Kind::Number},
        {"width", Kind::Number},   {"height", Kind::Number},     {"alpha", Kind::Number},     {"x1", Kind::Number},
        {"y1", Kind::Number},      {"x2", Kind::Number},         {"y2", Kind::Number},        {"cx", Kind::Number},
        {"cy", Kind::Number},      {"r", Kind::Number},          {"thickness", Kind::Number}, {"radius", Kind::Number},
        {"size", Kind::Number},    {"leading", Kind::Number},    {"maxchars", Kind::Number},  {"n", Kind::Number},
        {"visible", Kind::Bool},   {"bold", Kind::Bool},         {"italic", Kind::Bool},      {"wrap", Kind::Bool},
        {"multiline", Kind::Bool}, {"password", Kind::Bool},     {"html", Kind::Bool},        {"hinting", Kind::Bool},
        {"smoothing", Kind::Bool}, {"fill", Kind::Colour},       {"stroke", Kind::Colour},    {"color", Kind::Colour},
        {"name", Kind::Text},      {"class", Kind::Text},        {"ref", Kind::Text},         {"label", Kind::Text},
        {"text", Kind::Text},      {"font", Kind::Text},         {"glyph", Kind::Text},       {"src", Kind::Text},
        {"align", Kind::Align},    {"autosize", Kind::AutoSize}, {"caps", Kind::Caps},        {"points", Kind::Points},
    };
    return kinds;
}

// Shared by <text> and <input>, which buildText handles with the same code.
std::set<std::string, std::less<>> textAttributes()
{
    return {"w",         "h",        "size",     "color", "bold", "italic", "align",   "wrap",
            "multiline", "autosize", "password", "text",  "html", "font",   "leading", "maxchars"};
}

// Lists the attributes an element accepts beyond the common ones that readNode allows everywhere.
// A new element needs an entry here and a branch in build(), which otherwise hands it to
// buildShape.
const std::map<std::string, std::set<std::string, std::less<>>, std::less<>>& tagAttributes()
{
    static const std::map<std::string, std::set<std::string, std::less<>>, std::less<>> tags = {
        {"rect", {"w", "h", "fill", "stroke", "thickness", "radius"}},
        {"line", {"x1", "y1", "x2", "y2", "color", "thickness", "caps", "hinting"}},
        {"circle", {"cx", "cy", "r", "fill", "stroke", "thickness"}},
        {"polygon", {"points", "fill", "stroke", "thickness"}},
        {"text", textAttributes()},
        {"input", textAttributes()},
        {"icon", {"glyph", "size", "color"}},
        {"image", {"src", "w", "h", "smoothing"}},
        {"hit", {"w", "h"}},
        {"symbol", {"ref", "class", "label", "w", "h", "width", "height"}},
        {"look", {"n"}},
    };
    return tags;
}

// Being noreturn, it lets callers use a value right after a failed check without an else branch.
[[noreturn]] void fail(const std::string& where, const std::string& message)
{
    throw LayoutError(where + ": " + message);
}

// Accepts the text only if strtod consumes all of it: "12" passes, "12px" stops at the p and
// fails. Infinity and NaN are refused by the isfinite test. The output is written even on failure,
// so callers must look at the result first.
bool parseNumber(const std::string& s, double& out)
{
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// Splits at white space and then at the comma, so "0,0 10,5" gives two points. "0, 0" fails,
// because its first piece "0," has nothing after the comma. An empty string gives an empty list,
// not an error.
std::vector<Point> parsePoints(const std::string& s, const std::string& where)
{
    std::vector<Point> points;
    std::istringstream in(s);
    std::string pair;
    while (in >> pair) {
        const auto comma = pair.find(',');
        Point p;
        if (comma == std::string::npos || !parseNumber(pair.substr(0, comma), p.x) ||
            !parseNumber(pair.substr(comma + 1), p.y))
            fail(where, "points must read \"x,y x,y ...\", not \"" + s + "\"");
        points.push_back(p);
    }
    return points;
}

// Throws on a bad value and otherwise stores nothing. It runs while a file is loaded, so a typing
// mistake shows up then and not when the symbol is first created.
void checkValue(const std::string& name, const std::string& value, const std::string& where)
{
    static const std::set<std::string, std::less<>> aligns = {"left", "center", "right"};
    static const std::set<std::string, std::less<>> autoSizes = {"none", "left", "center", "right"};
    static const std::set<std::string, std::less<>> caps = {"round", "square", "none"};
    double number;
    const auto bad = [&](const char* expected) {
        fail(where, "attribute " + name + "=\"" + value + "\" is not " + expected);
    };
    switch (attributeKinds().at(name)) {
        case Kind::Number:
            if (!parseNumber(value, number)) bad("a number");
            break;
        case Kind::Bool:
            if (value != "true" && value != "false") bad("true or false");
            break;
        case Kind::Align:
            if (!aligns.contains(value)) bad("left, center or right");
            break;
        case Kind::AutoSize:
            if (!autoSizes.contains(value)) bad("none, left, center or right");
            break;
        case Kind::Caps:
            if (!caps.contains(value)) bad("round, square or none");
            break;
        case Kind::Points:
            // The result is dropped; the call is made for its error. buildShape parses the string
            // again.
            parsePoints(value, where);
            break;
        case Kind::Colour:
        case Kind::Text:
            break;  // colours may name the palette, which may come from another file
    }
}

// Needs exactly seven characters, so "#FF8000" gives 0xFF8000 while the short form "#F80" is
// refused. On failure the output keeps its old value.
bool parseHex(const std::string& s, Color& out)
{
    if (s.size() != 7 || s[0] != '#') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
    if (end != s.c_str() + s.size()) return false;
    out = static_cast<Color>(v);
    return true;
}

std::size_t lineAt(const std::string& text, std::ptrdiff_t offset)
{
    offset = std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Copies an XML element and its children into Nodes, which outlive the pugixml document. The text
// must be the string the document was parsed from, as the line numbers are counted in it. inSymbol
// is true for direct children of a symbol, so a look is refused at the top level and inside
// another look.
Node readNode(const pugi::xml_node& xml, const std::string& source, const std::string& text, bool inSymbol)
{
    Node node{xml.name(), {}, {}, source + ":" + std::to_string(lineAt(text, xml.offset_debug()))};
    const bool known = node.tag == "palette" || tagAttributes().contains(node.tag);
    if (!known || (node.tag == "look" && !inSymbol)) fail(node.where, "unexpected element <" + node.tag + ">");
    for (const pugi::xml_attribute& a : xml.attributes()) {
        const std::string name = a.name();
        const bool common = name == "name" || name == "x" || name == "y" || name == "alpha" || name == "visible";
        if (!common && !tagAttributes().at(node.tag).contains(name))
            fail(node.where, "<" + node.tag + "> has no attribute '" + name + "'");
        checkValue(name, a.value(), node.where);
        // Values are stored after their check, which is why number() and flag() can read them
        // later without reporting errors. If an attribute is repeated, its last value stays.
        node.attrs[name] = a.value();
    }
    const bool container = node.tag == "symbol" || node.tag == "look";
    for (const pugi::xml_node& child : xml.children()) {
        // Skips comments and text between elements.
        if (child.type() != pugi::node_element) continue;
        if (!container) fail(node.where, "<" + node.tag + "> cannot hold <" + child.name() + ">");
        node.children.push_back(readNode(child, source, text, node.tag == "symbol"));
    }
    return node;
}

// The fallback applies when the attribute is absent. A present value has already passed
// checkValue, so the result of parseNumber can be ignored here.
double number(const Node& n, std::string_view name, double fallback)
{
    const std::string* v = n.attr(name);
    double out = fallback;
    if (v) parseNumber(*v, out);
    return out;
}

// Comparing with "true" is enough, since checkValue let through no other spelling than true and
// false.
bool flag(const Node& n, std::string_view name, bool fallback)
{
    const std::string* v = n.attr(name);
    return v ? *v == "true" : fallback;
}

// An attribute written as an empty string yields that empty string, not the fallback.
std::string text(const Node& n, std::string_view name, std::string fallback = {})
{
    const std::string* v = n.attr(name);
    return v ? *v : fallback;
}

// Left covers both the value "left" and anything unmatched; checkValue has already refused other
// words.
TextFormat::Align alignOf(const std::string& s)
{
    if (s == "center") return TextFormat::Align::Center;
    if (s == "right") return TextFormat::Align::Right;
    return TextFormat::Align::Left;
}

TextField::AutoSize autoSizeOf(const std::string& s)
{
    if (s == "left") return TextField::AutoSize::Left;
    if (s == "center") return TextField::AutoSize::Center;
    if (s == "right") return TextField::AutoSize::Right;
    return TextField::AutoSize::None;
}

Graphics::Caps capsOf(const std::string& s)
{
    if (s == "square") return Graphics::Caps::Square;
    if (s == "none") return Graphics::Caps::None;
    return Graphics::Caps::Round;
}

// A static inside a function is built on first use, so registerClass also works from static
// initialisers in other source files, whatever order those run in. The registry does not belong to
// the library object.
std::map<std::string, LayoutLibrary::Factory>& classRegistry()
{
    static std::map<std::string, LayoutLibrary::Factory> classes;
    return classes;
}

// The environment variable wins over the path set at build time; a variable that is set but empty
// counts as unset.
std::string assetRootDefault()
{
    if (const char* env = std::getenv("VELMORA_ASSETS"); env && *env) return env;
    return VELMORA_ASSET_DIR;
}

}  // namespace

struct LayoutLibrary::Impl {
    struct Definition {
        Node node;
        // The name given to loadString. It decides whether a symbol may be redefined, and
        // symbolNames() filters by it.
        std::string source;
    };
    std::map<std::string, Definition, std::less<>> symbols;
    std::map<std::string, Color, std::less<>> palette;
    // Cache keyed by the src attribute as written, so a picture is read from disk when first
    // needed and reused for later bitmaps.
    std::map<std::string, Image> images;
    // Pictures are looked up below this folder. loadDirectory replaces it with the parent of the
    // layout folder; loadString leaves it alone.
    std::string assetRoot = assetRootDefault();
    // Set by a successful loadString. Once it is true, create() no longer loads the default
    // folder, so a test can supply its own layouts as strings.
    bool loaded = false;

    const Definition& definition(std::string_view name) const;
    Color colourAt(const Node& n, std::string_view attr, Color fallback) const;
    // The stack holds the names of the library symbols being built, outermost first, and is what
    // buildNested searches for cycles.
    SymbolPtr createSymbol(std::string_view name, const std::string& classOverride, std::vector<std::string>& stack);
    SymbolPtr instantiate(const std::string& className, const std::string& symbolName, const std::string& where) const;
    void fill(Symbol& s, const Node& node, std::vector<std::string>& stack);
    ElementPtr build(const Node& n, std::vector<std::string>& stack);
    ElementPtr buildShape(const Node& n) const;
    ElementPtr buildText(const Node& n) const;
    ElementPtr buildIcon(const Node& n) const;
    ElementPtr buildImage(const Node& n);
    ElementPtr buildNested(const Node& n, std::vector<std::string>& stack);
    void collectPaths(const Node& node, const std::string& prefix, std::vector<std::string>& out,
                      std::vector<std::string>& stack) const;
};

LayoutLibrary::LayoutLibrary() : impl_(std::make_unique<Impl>()) {}
// Defined here and not in the header, because unique_ptr needs the complete Impl to delete it.
LayoutLibrary::~LayoutLibrary() = default;

LayoutLibrary& LayoutLibrary::instance()
{
    static LayoutLibrary library;
    return library;
}

std::string LayoutLibrary::defaultDirectory()
{
    return assetRootDefault() + "/layouts";
}

// Reads the .xml files directly in the folder, not those in subfolders. Each file is merged as
// soon as it has been read, so when one fails, the files before it stay loaded.
void LayoutLibrary::loadDirectory(const std::string& folder)
{
    namespace fs = std::filesystem;
    // With an error code, is_directory returns false on a failed lookup instead of throwing, so
    // the caller gets a LayoutError.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw LayoutError("layout folder " + folder + " does not exist");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
    // directory_iterator gives no fixed order. Sorting makes it predictable which file wins when
    // two define the same palette name.
    std::sort(files.begin(), files.end());
    // For a folder "/app/assets/layouts" the root becomes "/app/assets", and src="img/a.png" is
    // then read from "/app/assets/img/a.png".
    impl_->assetRoot = fs::absolute(folder).parent_path().string();
    for (const fs::path& file : files) {
        // Binary mode keeps the bytes as they are in the file.
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        // Also catches a file that could not be opened, since that leaves the stream in a failed
        // state.
        if (!in) throw LayoutError("cannot read layout file " + file.string());
        loadString(buffer.str(), file.string());
    }
}

// Parses and checks into local containers first, then merges. Loading the same sourceName again
// replaces the symbols it defines, but symbols that have since been removed from the text stay in
// the library.
void LayoutLibrary::loadString(const std::string& xml, const std::string& sourceName)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) fail(sourceName + ":" + std::to_string(lineAt(xml, parsed.offset)), parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "layouts")
        fail(sourceName + ":" + std::to_string(lineAt(xml, root.offset_debug())), "the root element must be <layouts>");
    // Read the whole file before changing the library, so a bad file leaves it as it was.
    std::vector<Node> symbols;
    std::map<std::string, Color, std::less<>> palette;
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string where = sourceName + ":" + std::to_string(lineAt(xml, child.offset_debug()));
        if (std::string(child.name()) == "palette") {
            // The operator[] creates the entry before the value is parsed. That does no harm on
            // failure, as the map is local and is dropped when fail() throws.
            for (const pugi::xml_attribute& a : child.attributes())
                if (!parseHex(a.value(), palette[a.name()]))
                    fail(where, "palette colour " + std::string(a.name()) + " must read #RRGGBB");
            continue;
        }
        if (std::string(child.name()) != "symbol")
            fail(where, "unexpected element <" + std::string(child.name()) + ">");
        Node node = readNode(child, sourceName, xml, false);
        const std::string* name = node.attr("name");
        if (!name || name->empty()) fail(where, "a top-level symbol needs a name");
        // A name may be defined again by the same source, which makes reloading possible; a second
        // source using it is an error that points at the first definition. Within one file a later
        // symbol replaces an earlier one of the same name.
        auto known = impl_->symbols.find(*name);
        if (known != impl_->symbols.end() && known->second.source != sourceName)
            fail(where, "symbol '" + *name + "' is already defined at " + known->second.node.where);
        symbols.push_back(std::move(node));
    }
    for (Node& n : symbols) {
        // The name must be a copy, because the next line moves the node that holds it.
        const std::string name = *n.attr("name");
        impl_->symbols[name] = {std::move(n), sourceName};
    }
    // Unlike symbols, palette names may be defined by several files, and the one loaded last wins.
    for (auto& [k, v] : palette) impl_->palette[k] = v;
    impl_->loaded = true;
}

// Does not trigger the loading that create() does, so it answers false until something has been
// loaded.
bool LayoutLibrary::has(std::string_view symbol) const
{
    return impl_->symbols.contains(symbol);
}

// Loads the default folder on first use if nothing has been loaded yet, hence the const_cast in a
// const method. Each call starts with an empty stack. An unknown name ends in a LayoutError from
// definition().
SymbolPtr LayoutLibrary::create(std::string_view symbol) const
{
    if (!impl_->loaded) const_cast<LayoutLibrary*>(this)->loadDirectory(defaultDirectory());
    std::vector<std::string> stack;
    return impl_->createSymbol(symbol, {}, stack);
}

// Registering a name again replaces its factory; symbols already created are not affected.
void LayoutLibrary::registerClass(const std::string& className, Factory factory)
{
    classRegistry()[className] = std::move(factory);
}

// Tries the palette first and then #RRGGBB. It does not load layouts by itself, so palette names
// work only after a load.
Color LayoutLibrary::colour(std::string_view name) const
{
    auto it = impl_->palette.find(name);
    if (it != impl_->palette.end()) return it->second;
    Color c;
    if (parseHex(std::string(name), c)) return c;
    throw LayoutError("layout colour '" + std::string(name) + "' is neither #RRGGBB nor a palette name");
}

// A plain prefix test on the source name, so the folder must be spelled as it was when loaded. The
// names come out sorted, in map order.
std::vector<std::string> LayoutLibrary::symbolNames(std::string_view folder) const
{
    std::vector<std::string> names;
    for (const auto& [name, definition] : impl_->symbols)
        if (definition.source.starts_with(folder)) names.push_back(name);
    return names;
}

// Walks the definitions without building anything. The stack starts with the symbol itself, so a
// reference back to it is noticed at the first level.
std::vector<std::string> LayoutLibrary::partPaths(std::string_view symbol) const
{
    std::vector<std::string> out, stack{std::string(symbol)};
    impl_->collectPaths(impl_->definition(symbol).node, "", out, stack);
    // A part that appears in several looks yields the same path several times. The first
    // occurrence is kept and the order of declaration is preserved.
    std::vector<std::string> unique;
    for (std::string& p : out)
        if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(std::move(p));
    return unique;
}

// The reference stays valid while other symbols are added, since std::map does not move its
// entries.
const LayoutLibrary::Impl::Definition& LayoutLibrary::Impl::definition(std::string_view name) const
{
    auto it = symbols.find(name);
    if (it == symbols.end()) throw LayoutError("no layout symbol '" + std::string(name) + "'");
    return it->second;
}

// Resolves at build time, so an unknown colour name passes loading and fails when the symbol is
// created. A palette name is tried before the hex form.
Color LayoutLibrary::Impl::colourAt(const Node& n, std::string_view attr, Color fallback) const
{
    const std::string* v = n.attr(attr);
    if (!v) return fallback;
    if (auto it = palette.find(*v); it != palette.end()) return it->second;
    Color c;
    if (!parseHex(*v, c)) fail(n.where, std::string(attr) + "=\"" + *v + "\" is neither #RRGGBB nor a palette name");
    return c;
}

// Without a class the result is a plain Symbol. The registry is consulted at creation, so a layout
// can be loaded before its classes are registered.
SymbolPtr LayoutLibrary::Impl::instantiate(const std::string& className, const std::string& symbolName,
                                           const std::string& where) const
{
    if (className.empty()) return std::make_shared<Symbol>();
    auto it = classRegistry().find(className);
    if (it == classRegistry().end())
        fail(where, "symbol '" + symbolName + "' binds class '" + className +
                        "', which is not registered (LayoutLibrary::registerClass)");
    SymbolPtr s = it->second();
    if (!s) fail(where, "the factory of class '" + className + "' gave no symbol");
    return s;
}

// Builds a library symbol. A class given by the referring element takes precedence over the one in
// the definition, so the same artwork can serve different classes.
SymbolPtr LayoutLibrary::Impl::createSymbol(std::string_view name, const std::string& classOverride,
                                            std::vector<std::string>& stack)
{
    const Definition& def = definition(name);
    // The name stays on the stack while the contents are built, so that nested references can be
    // compared with it. After an exception it is not popped, but the stack belongs to one create()
    // call and goes with it.
    stack.emplace_back(name);
    const std::string cls = classOverride.empty() ? text(def.node, "class") : classOverride;
    SymbolPtr s = instantiate(cls, std::string(name), def.node.where);
    s->setSymbolName(std::string(name));
    s->setDesignSize(number(def.node, "width", 0), number(def.node, "height", 0));
    fill(*s, def.node, stack);
    stack.pop_back();
    return s;
}

// Children outside a look are added to the symbol directly; those inside looks are built per look
// and handed over with addLook. Both createSymbol and inline symbols in buildNested end here.
void LayoutLibrary::Impl::fill(Symbol& s, const Node& node, std::vector<std::string>& stack)
{
    std::vector<std::pair<int, const Node*>> looks;
    for (const Node& child : node.children) {
        if (child.tag == "look")
            looks.emplace_back(static_cast<int>(number(child, "n", 0)), &child);
        else
            s.addChild(build(child, stack));
    }
    // Looks may stand in any order in the file, but addLook is called in the order of their
    // numbers.
    std::sort(looks.begin(), looks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < looks.size(); ++i) {
        // After sorting, position i must hold number i + 1. Numbers 1 and 3 fail at i = 1, where 2
        // is expected; a duplicate fails in the same way, and a look without n counts as 0 and
        // fails at once.
        if (looks[i].first != static_cast<int>(i) + 1)
            fail(looks[i].second->where,
                 "looks of symbol '" + s.symbolName() + "' must be numbered 1, 2, ... without gaps");
        std::vector<ElementPtr> children;
        for (const Node& child : looks[i].second->children) children.push_back(build(child, stack));
        s.addLook(std::move(children));
    }
    if (!looks.empty()) s.gotoLook(1);
    // Called when the children and looks are in place. The name, position, label and size given by
    // a surrounding element are applied later, in buildNested and build, so built() cannot rely on
    // them.
    s.built();
}

// Picks the builder by tag, then applies the common attributes, which the builders leave to this
// method.
ElementPtr LayoutLibrary::Impl::build(const Node& n, std::vector<std::string>& stack)
{
    ElementPtr e;
    if (n.tag == "text" || n.tag == "input")
        e = buildText(n);
    else if (n.tag == "icon")
        e = buildIcon(n);
    else if (n.tag == "image")
        e = buildImage(n);
    else if (n.tag == "symbol")
        e = buildNested(n, stack);
    else
        e = buildShape(n);
    e->setName(text(n, "name"));
    // Without x or y the element keeps the position its builder left it with.
    e->setPosition(number(n, "x", e->x()), number(n, "y", e->y()));
    e->setAlpha(number(n, "alpha", 1));
    e->setVisible(flag(n, "visible", true));
    return e;
}

// Handles the drawn tags and <hit>. Coordinates of a rect start at 0,0 in the shape's own space,
// because build() moves the shape to x and y afterwards.
ElementPtr LayoutLibrary::Impl::buildShape(const Node& n) const
{
    if (n.tag == "hit") {
        // An invisible area that takes presses: a container whose fill is fully transparent.
        auto hit = std::make_shared<Container>();
        hit->graphics().beginFill(0x000000, 0);
        hit->graphics().drawRect(0, 0, number(n, "w", 0), number(n, "h", 0));
        hit->graphics().endFill();
        return hit;
    }
    auto shape = std::make_shared<Shape>();
    Graphics& g = shape->graphics();
    if (n.tag == "line") {
        g.lineStyle(number(n, "thickness", 1), colourAt(n, "color", 0x000000), 1, flag(n, "hinting", false),
                    capsOf(text(n, "caps", "round")));
        g.moveTo(number(n, "x1", 0), number(n, "y1", 0));
        g.lineTo(number(n, "x2", 0), number(n, "y2", 0));
        // A line returns here, since it takes neither fill nor stroke attributes.
        return shape;
    }
    // It is the stroke attribute that switches the outline on. A thickness without a stroke has no
    // effect, and a stroke without a thickness is 1 wide.
    if (n.attr("stroke")) g.lineStyle(number(n, "thickness", 1), colourAt(n, "stroke", 0x000000));
    if (n.attr("fill")) g.beginFill(colourAt(n, "fill", 0xFFFFFF));
    if (n.tag == "circle")
        g.drawCircle(number(n, "cx", 0), number(n, "cy", 0), number(n, "r", 0));
    else if (n.tag == "polygon")
        g.drawPolygon(parsePoints(text(n, "points"), n.where));
    else if (const double r = number(n, "radius", 0); r > 0)
        g.drawRoundRect(0, 0, number(n, "w", 0), number(n, "h", 0), r);
    else
        g.drawRect(0, 0, number(n, "w", 0), number(n, "h", 0));
    g.endFill();
    return shape;
}

// Attributes that are absent keep the TextFormat defaults for font, size and colour. The format is
// set as the default before the text goes in.
ElementPtr LayoutLibrary::Impl::buildText(const Node& n) const
{
    auto field = std::make_shared<TextField>();
    TextFormat f;
    f.font = text(n, "font", f.font);
    f.size = number(n, "size", f.size);
    f.color = colourAt(n, "color", f.color);
    f.bold = flag(n, "bold", false);
    f.italic = flag(n, "italic", false);
    f.align = alignOf(text(n, "align", "left"));
    f.leading = number(n, "leading", 0);
    field->setDefaultTextFormat(f);
    field->setWidth(number(n, "w", 100));
    // The default height follows the font size: size 20 gives 20 * 1.2 = 24, plus 4, so 28.
    field->setHeight(number(n, "h", std::ceil(f.size * 1.2) + 4));
    field->setType(n.tag == "input" ? TextField::Type::Input : TextField::Type::Dynamic);
    field->setWordWrap(flag(n, "wrap", false));
    field->setMultiline(flag(n, "multiline", false));
    field->setDisplayAsPassword(flag(n, "password", false));
    // A fraction is cut off: 10.7 becomes 10.
    field->setMaxChars(static_cast<int>(number(n, "maxchars", 0)));
    if (flag(n, "html", false))
        field->setHtmlText(text(n, "text"));
    else
        field->setText(text(n, "text"));
    field->setAutoSize(autoSizeOf(text(n, "autosize", "none")));
    return field;
}

// An icon is a text field showing a glyph of the icon font, so it can be coloured and scaled like
// text. An unknown glyph name is reported when the symbol is built, not on load.
ElementPtr LayoutLibrary::Impl::buildIcon(const Node& n) const
{
    const std::string glyph = text(n, "glyph");
    const auto icon = iconText(glyph);
    if (!icon) fail(n.where, "no icon glyph named '" + glyph + "'");
    auto field = std::make_shared<TextField>();
    TextFormat f;
    f.font = std::string(iconFontFamily);
    f.size = number(n, "size", 24);
    f.color = colourAt(n, "color", 0x000000);
    field->setDefaultTextFormat(f);
    field->setText(*icon);
    field->setSelectable(false);
    field->setAutoSize(TextField::AutoSize::Left);
    return field;
}

// Not const like the other leaf builders, because it fills the picture cache. A picture that
// cannot be read throws before anything is cached, so a later attempt reads the disk again.
ElementPtr LayoutLibrary::Impl::buildImage(const Node& n)
{
    const std::string src = text(n, "src");
    auto it = images.find(src);
    if (it == images.end()) {
        const auto image = readImageFile(assetRoot + "/" + src);
        if (!image) fail(n.where, "cannot read picture '" + src + "' under " + assetRoot);
        it = images.emplace(src, *image).first;
    }
    auto bitmap = std::make_shared<Bitmap>(it->second);
    bitmap->setSmoothing(flag(n, "smoothing", true));
    // Width and height are applied separately, so giving one leaves the other to the bitmap.
    if (n.attr("w")) bitmap->setWidth(number(n, "w", 0));
    if (n.attr("h")) bitmap->setHeight(number(n, "h", 0));
    return bitmap;
}

// With ref it builds a library symbol; without it the element is itself the definition and its
// children are filled in directly. Label and size are applied last, on top of the finished
// contents.
ElementPtr LayoutLibrary::Impl::buildNested(const Node& n, std::vector<std::string>& stack)
{
    SymbolPtr s;
    if (const std::string* ref = n.attr("ref")) {
        // If A holds B and B refers to A, the stack is A, B when the reference is reached, and A
        // is found in it. Without this test createSymbol would recurse until the call stack
        // overflows.
        if (std::find(stack.begin(), stack.end(), *ref) != stack.end())
            fail(n.where, "symbol '" + *ref + "' contains itself");
        // definition() would throw as well, but without the file and line of the reference.
        if (!symbols.contains(*ref)) fail(n.where, "no layout symbol '" + *ref + "'");
        s = createSymbol(*ref, text(n, "class"), stack);
    } else {
        s = instantiate(text(n, "class"), text(n, "name"), n.where);
        s->setSymbolName(text(n, "name"));
        // An inline symbol is not pushed, as its name is not in the library and no ref can reach
        // it.
        fill(*s, n, stack);
    }
    if (const std::string* label = n.attr("label")) {
        // Takes the first TextField among the direct children; fields deeper down are not
        // searched. Icons are TextFields too, so the caption has to come before any icon in a
        // symbol that gets a label.
        auto field = std::find_if(s->children().begin(), s->children().end(),
                                  [](const ElementPtr& c) { return dynamic_cast<TextField*>(c.get()) != nullptr; });
        if (field == s->children().end())
            fail(n.where, "label given to symbol '" + s->symbolName() + "', which has no text field");
        static_cast<TextField&>(**field).setText(*label);
    }
    if (n.attr("w")) s->setWidth(number(n, "w", 0));
    if (n.attr("h")) s->setHeight(number(n, "h", 0));
    return s;
}

// Writes paths such as "panel/ok" for a part ok inside a symbol named panel. A look adds no
// segment of its own, so its parts appear at the level of the symbol that owns it.
void LayoutLibrary::Impl::collectPaths(const Node& node, const std::string& prefix, std::vector<std::string>& out,
                                       std::vector<std::string>& stack) const
{
    for (const Node& child : node.children) {
        if (child.tag == "look") {
            collectPaths(child, prefix, out, stack);
            continue;
        }
        const std::string* name = child.attr("name");
        const std::string path = name && !name->empty() ? prefix + *name : std::string();
        if (!path.empty()) out.push_back(path);
        // An unnamed symbol ends the walk here: its parts have no path, because the path to them
        // would need its name.
        if (child.tag != "symbol" || path.empty()) continue;
        if (const std::string* ref = child.attr("ref")) {
            // The same cycle test as in buildNested, needed because this walk follows references
            // without building them.
            if (std::find(stack.begin(), stack.end(), *ref) != stack.end())
                fail(child.where, "symbol '" + *ref + "' contains itself");
            stack.push_back(*ref);
            collectPaths(definition(*ref).node, path + "/", out, stack);
            stack.pop_back();
        } else {
            collectPaths(child, path + "/", out, stack);
        }
    }
}

}  // namespace platform
