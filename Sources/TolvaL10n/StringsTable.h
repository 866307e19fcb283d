#pragma once
// A strings table: the translations of one language, read from a
// "Localizable.strings" file. The file maps quoted keys to quoted values,
//
//     /* a comment */
//     "Restore Now" = "Jetzt wiederherstellen"; // another comment
//
// with the escapes \" \\ \' \n \t \r and \Uxxxx or \uxxxx (four hexadecimal
// digits, UTF-16 surrogate pairs joined). The file is UTF-8 (a byte-order mark is
// allowed) or UTF-16 with a byte-order mark, either byte order. Texts come out as
// UTF-8; bytes that are not valid in the file's encoding read as U+FFFD. A key
// given twice takes its last value. Reading is all or nothing: a file that does
// not follow the format is an error naming the line.

#include "Base/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolva {

class StringsTable {
public:
    StringsTable() = default;

    static base::Result<StringsTable> parse(std::string_view bytes);
    // A file that cannot be opened is an error too.
    static base::Result<StringsTable> read(const std::filesystem::path& file);

    std::optional<std::string> value(std::string_view key) const;
    const std::unordered_map<std::string, std::string>& entries() const { return m_entries; }

private:
    std::unordered_map<std::string, std::string> m_entries;
};

} // namespace tolva
