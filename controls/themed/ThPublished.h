// The properties an object publishes to the style machinery (style
// definitions write their values into them), and builders of the entries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/Classes.h"

// An object's properties as the style machinery sees them.
enum class TThPropKind : uint8_t { pkInteger, pkEnumeration, pkChar, pkString, pkFloat, pkSet, pkClass };
struct TThPublishedProperty {
    std::string Name;
    std::string TypeName;   // "TColor", "Integer", "TFont", ...
    TThPropKind Kind = TThPropKind::pkInteger;
    std::function<void(int64_t)> SetOrdinal;
    std::function<void(const std::string&)> SetText;   // strings and sets ("[a,b]")
    std::function<void(long double)> SetFloat;
    std::function<TObject*()> GetObject;               // class-typed properties
};
class IThPublished {
public:
    virtual ~IThPublished() = default;
    virtual std::vector<TThPublishedProperty> GetPublishedProperties() = 0;
    // The class names from the object's own up to, not including, TControl.
    virtual std::vector<std::string> GetClassChain() { return {}; }

protected:
    // A class's chain: its own name, then its base's chain.
    static std::vector<std::string> ClassChainOver(const char* Name, const std::vector<std::string>& Base) {
        std::vector<std::string> chain;
        chain.reserve(Base.size() + 1);
        chain.emplace_back(Name);
        chain.insert(chain.end(), Base.begin(), Base.end());
        return chain;
    }
};
// Builders of property entries: integers and colours, booleans (an
// enumeration of False and True), texts, and class-typed properties.
TThPublishedProperty PublishedOrdinal(const std::string& name, const std::string& typeName,
                                      std::function<void(int64_t)> set);
TThPublishedProperty PublishedBoolean(const std::string& name, std::function<void(bool)> set);
// An enumeration of count values (0 .. count - 1); others are ignored.
TThPublishedProperty PublishedEnum(const std::string& name, const std::string& typeName, int count,
                                   std::function<void(int)> set);
TThPublishedProperty PublishedText(const std::string& name, const std::string& typeName,
                                   std::function<void(const std::string&)> set);
TThPublishedProperty PublishedObject(const std::string& name, const std::string& typeName,
                                     std::function<TObject*()> get);
