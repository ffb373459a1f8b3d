#pragma once

#include "platform/display/Symbol.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The artwork: symbols declared in the XML files of assets/layouts/, in design units.
// A symbol may bind a C++ class (class="AnimatedButton"); create() then builds an instance
// of that class and fills it from the layout, so code finds its parts by name.
class LayoutLibrary {
public:
    using Factory = std::function<std::shared_ptr<Symbol>()>;

    static LayoutLibrary& instance();

    // Loads every *.xml of the folder (the app's assets/layouts by default). Throws LayoutError
    // with the file and line on a malformed layout.
    void loadDirectory(const std::string& folder);
    void loadString(const std::string& xml, const std::string& sourceName);
    static std::string defaultDirectory();

    bool has(std::string_view symbol) const;
    std::shared_ptr<Symbol> create(std::string_view symbol) const;
    template <class T>
    std::shared_ptr<T> create(std::string_view symbol) const
    {
        auto s = std::dynamic_pointer_cast<T>(create(symbol));
        if (!s) throw LayoutError("layout symbol '" + std::string(symbol) + "' is not bound to the requested class");
        return s;
    }

    // Class bindings: registered by the app before the first create().
    static void registerClass(const std::string& className, Factory factory);

    // The palette of the layouts (<palette name="#RRGGBB" .../>).
    Color colour(std::string_view name) const;

    // Every symbol the loaded layouts declare, by name; with a folder, only those of its files.
    std::vector<std::string> symbolNames(std::string_view folder = {}) const;
    // Every part path the layout declares for a symbol, in all looks (for the layout test).
    std::vector<std::string> partPaths(std::string_view symbol) const;

    struct Impl;

private:
    LayoutLibrary();
    ~LayoutLibrary();
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
