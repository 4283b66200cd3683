#include "app/settings/SettingsEdit.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "app/settings/SettingsText.h"

namespace settings {
namespace {

using Key = std::pair<std::string, std::string>;  // section, name

// A line as inih reads it: a section header, the first line of a setting, an indented continuation of
// the setting above, or anything else (blank, comment).
struct Line {
    enum class Kind { Other, Section, Setting, Continuation } kind = Kind::Other;
    Key key;                // the section (and for a setting and its continuation, the name)
    std::string_view text;  // with its '\n', when it has one
};

std::string_view Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<Line> Scan(std::string_view text) {
    std::vector<Line> lines;
    std::string section;
    bool open = false;  // the last line was a setting or its continuation
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(raw.size());
        const std::string_view t = Trimmed(raw);
        Line line{Line::Kind::Other, {section, {}}, raw};
        if (t.empty() || t.front() == ';' || t.front() == '#') {
            open = false;
        } else if (open && (raw.front() == ' ' || raw.front() == '\t')) {
            line = {Line::Kind::Continuation, lines.back().key, raw};
        } else if (t.front() == '[') {
            section = std::string(t.substr(1, t.find(']') - 1));
            line = {Line::Kind::Section, {section, {}}, raw};
            open = false;
        } else {
            line = {Line::Kind::Setting,
                    {section, std::string(Trimmed(t.substr(0, t.find_first_of("=:"))))},
                    raw};
            open = true;
        }
        lines.push_back(line);
    }
    return lines;
}

// Each setting's lines in text the program wrote, with the order of its sections.
std::map<Key, std::string> Entries(std::string_view formatted, std::vector<std::string>* sections = nullptr) {
    std::map<Key, std::string> entries;
    for (const Line& line : Scan(formatted)) {
        if (line.kind == Line::Kind::Setting || line.kind == Line::Kind::Continuation)
            entries[line.key] += line.text;
        else if (line.kind == Line::Kind::Section && sections != nullptr)
            sections->push_back(line.key.first);
    }
    return entries;
}

// The lines of `text` with each changed setting's first line replaced by its new lines and its other
// lines left out; `where` gets, for each section, the place after its last setting.
std::vector<std::string> Replaced(std::string_view text, const std::map<Key, std::string>& changed,
                                  std::map<Key, bool>& written, std::map<std::string, size_t>& where) {
    std::vector<std::string> out;
    for (const Line& line : Scan(text)) {
        const auto it = changed.find(line.key);
        if (line.kind == Line::Kind::Section) {
            out.emplace_back(line.text);
            where[line.key.first] = out.size();
            continue;
        }
        if (it == changed.end() || line.kind == Line::Kind::Other) {
            out.emplace_back(line.text);
        } else if (line.kind == Line::Kind::Setting && !written[line.key]) {
            out.push_back(it->second);
            written[line.key] = true;
        }
        if (line.kind != Line::Kind::Other)
            where[line.key.first] = out.size();
    }
    if (!out.empty() && !out.back().ends_with('\n'))
        out.back() += '\n';
    return out;
}

}  // namespace

Settings MergedChanges(const Settings& onDisk, const Settings& base, const Settings& current) {
    const auto was = Entries(FormatSettings(base));
    std::vector<std::string> sections;
    const auto now = Entries(FormatSettings(current), &sections);
    auto merged = Entries(FormatSettings(onDisk), &sections);
    for (const auto& [key, lines] : now)
        if (const auto it = was.find(key); it == was.end() || it->second != lines)
            merged[key] = lines;
    for (const auto& entry : was)
        if (now.count(entry.first) == 0)
            merged.erase(entry.first);
    std::string text;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (std::find(sections.begin(), sections.begin() + static_cast<std::ptrdiff_t>(i), sections[i]) !=
            sections.begin() + static_cast<std::ptrdiff_t>(i))
            continue;  // each section once
        text += "[" + sections[i] + "]\n";
        for (const auto& [key, lines] : merged)
            if (key.first == sections[i])
                text += lines;
    }
    ParsedSettings parsed = ParseSettings(text);
    if (parsed.error)
        return current;
    return std::move(parsed.settings);
}

std::optional<std::string> EditedSettingsText(std::string_view text, const Settings& before,
                                              const Settings& after) {
    if (before.userTunings != after.userTunings)
        return std::nullopt;  // the musician's own sections: only ever written by hand
    std::vector<std::string> sections;
    const auto was = Entries(FormatSettings(before));
    const auto will = Entries(FormatSettings(after), &sections);
    std::map<Key, std::string> changed;
    for (const auto& [key, lines] : will)
        if (const auto it = was.find(key); it == was.end() || it->second != lines)
            changed.emplace(key, lines);
    std::map<Key, bool> written;
    std::map<std::string, size_t> where;
    std::vector<std::string> out = Replaced(text, changed, written, where);
    // Settings the file did not have: at the end of their section, or in the section added at the end.
    std::map<std::string, std::string> missing;
    for (const auto& [key, lines] : changed)
        if (!written[key])
            missing[key.first] += lines;
    std::vector<std::pair<size_t, std::string>> inserts;
    for (const std::string& section : sections) {
        if (missing.count(section) == 0)
            continue;
        if (const auto at = where.find(section); at != where.end())
            inserts.emplace_back(at->second, missing[section]);
        else
            out.push_back("\n[" + section + "]\n" + missing[section]);
    }
    std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, lines] : inserts) out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), lines);
    std::string edited;
    for (const std::string& line : out) edited += line;
    const ParsedSettings back = ParseSettings(edited);
    if (back.error || !(back.settings == after))
        return std::nullopt;
    return edited;
}

}  // namespace settings
