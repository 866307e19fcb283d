#include "VelmorCore/Stages/PropertyList.h"

#include <iomanip>

namespace velmor {

std::optional<bool> PropertyList::boolean() const
{
    const bool* b = std::get_if<bool>(&m_value);
    return b ? std::optional(*b) : std::nullopt;
}

std::optional<std::int64_t> PropertyList::integer() const
{
    const std::int64_t* i = std::get_if<std::int64_t>(&m_value);
    return i ? std::optional(*i) : std::nullopt;
}

std::optional<double> PropertyList::real() const
{
    const double* d = std::get_if<double>(&m_value);
    return d ? std::optional(*d) : std::nullopt;
}

std::optional<double> PropertyList::number() const
{
    if (const std::int64_t* i = std::get_if<std::int64_t>(&m_value))
        return static_cast<double>(*i);
    return real();
}

std::optional<base::Date> PropertyList::date() const
{
    const base::Date* d = std::get_if<base::Date>(&m_value);
    return d ? std::optional(*d) : std::nullopt;
}

const PropertyList* PropertyList::value(std::string_view key) const
{
    const Dictionary* d = dictionary();
    if (!d)
        return nullptr;
    const auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

std::ostream& operator<<(std::ostream& os, const PropertyList& value)
{
    switch (value.kind()) {
    case PropertyList::Kind::boolean:
        return os << (*value.boolean() ? "true" : "false");
    case PropertyList::Kind::integer:
        return os << *value.integer();
    case PropertyList::Kind::real:
        return os << *value.real() << " (real)";
    case PropertyList::Kind::string:
        return os << std::quoted(*value.string());
    case PropertyList::Kind::bytes: {
        os << "<";
        for (std::uint8_t byte : *value.bytes())
            os << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte);
        return os << std::dec << std::setfill(' ') << ">";
    }
    case PropertyList::Kind::date:
        return os << *value.date();
    case PropertyList::Kind::array: {
        os << "[";
        const char* separator = "";
        for (const PropertyList& item : *value.array()) {
            os << separator << item;
            separator = ", ";
        }
        return os << "]";
    }
    case PropertyList::Kind::dictionary: {
        os << "{";
        const char* separator = "";
        for (const auto& [key, item] : *value.dictionary()) {
            os << separator << std::quoted(key) << ": " << item;
            separator = ", ";
        }
        return os << "}";
    }
    }
    return os;
}

void PrintTo(PropertyList::Kind kind, std::ostream* os)
{
    constexpr const char* names[] = { "boolean", "integer", "real", "string", "bytes", "date", "array", "dictionary" };
    *os << names[static_cast<int>(kind)];
}

} // namespace velmor
