// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/Manifest.h"

#include "cart/Controllers.h"
#include "cart/Utf8.h"

#include <cstdio>

namespace corvane::backup {

namespace {

// A JSON string: the text made valid UTF-8, quotes, backslashes and control
// characters escaped.
std::string quoted(const std::string& raw) {
    const std::string text = toValidUtf8(raw.data(), raw.size());
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string indent(int depth) {
    return std::string(2 * static_cast<size_t>(depth), ' ');
}

// Members of one object, one a line, indented.
class Object {
public:
    explicit Object(int depth) : depth_(depth) {}
    Object& add(const std::string& name, const std::string& rawJson) {
        members_ +=
            (members_.empty() ? "" : ",\n") + indent(depth_ + 1) + quoted(name) + ": " + rawJson;
        return *this;
    }
    Object& text(const std::string& name, const std::string& value) {
        return add(name, quoted(value));
    }
    Object& number(const std::string& name, int64_t value) {
        return add(name, std::to_string(value));
    }
    Object& boolean(const std::string& name, bool value) {
        return add(name, value ? "true" : "false");
    }
    Object& textOrNull(const std::string& name, const std::string& value) {
        return add(name, value.empty() ? "null" : quoted(value));
    }
    std::string str() const { return "{\n" + members_ + "\n" + indent(depth_) + "}"; }

private:
    int depth_;
    std::string members_;
};

std::string array(const std::vector<std::string>& items, int depth) {
    if (items.empty()) {
        return "[]";
    }
    std::string out = "[\n";
    for (size_t i = 0; i < items.size(); ++i) {
        out += indent(depth + 1) + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    }
    return out + indent(depth) + "]";
}

std::string saveKindName(int32_t kind) {
    switch (kind) {
    case 0:
        return "SRAM";
    case 1:
        return "FLASH";
    case 2:
        return "EEPROM";
    default:
        return "";
    }
}

std::string headerFields(const Request& q) {
    const CartridgeReport& r = q.report;
    Object h(2);
    if (q.system == 0) {
        const ControllerRow* row = controllerByValue(r.gb.mbcRow);
        h.text("title", r.gb.title)
            .text("type", r.gb.typeName)
            .text("controller", row != nullptr ? row->name : "")
            .number("rom_size", r.gb.romSize)
            .number("save_size", r.gb.ramSize)
            .boolean("clock", r.gb.clock);
    } else {
        h.text("title", r.gbaHeader.title)
            .text("game_code", r.gbaHeader.gameCode)
            .text("maker", r.gbaHeader.maker);
        if (r.outcome == CartridgeReport::Outcome::Gba) {
            h.text("game", r.gba.title).text("publisher", r.gba.publisher).text("year", r.gba.year);
        }
    }
    h.number("rom_size_read", q.romSize).number("save_size_read", q.ramSize);
    if (q.system == 1 && q.ramSize > 0) {
        h.text("save_kind", saveKindName(q.ramType));
    }
    return h.str();
}

} // namespace

std::string manifestJson(const Request& q, const Result& r) {
    Object program(1);
    program.text("name", "Corvane").text("version", q.programVersion);
    Object board(1);
    board.text("label", q.report.volumeLabel).text("firmware", q.report.firmware);
    Object cart(1);
    cart.text("title", r.title)
        .text("system", r.system)
        .text("identity", r.identity)
        .add("header", headerFields(q));

    std::vector<std::string> files;
    for (const FileEntry& f : r.files) {
        Object o(2);
        o.text("role", f.role)
            .text("name", f.name)
            .number("size", f.size)
            .text("crc32", f.crc32)
            .text("sha1", f.sha1)
            .text("sha256", f.sha256)
            .boolean("confirmed", f.confirmed)
            .textOrNull("confirmed_by", f.confirmedBy);
        files.push_back(o.str());
    }
    std::vector<std::string> checks;
    for (const Check& c : r.checks) {
        Object o(2);
        o.text("name", c.name).text("result", c.result).boolean("ok", c.ok);
        checks.push_back(o.str());
    }
    Object m(0);
    m.number("format", kManifestFormat)
        .add("program", program.str())
        .add("board", board.str())
        .text("time", r.time)
        .add("cartridge", cart.str())
        .add("files", array(files, 1))
        .add("checks", array(checks, 1))
        .boolean("confirmed", r.confirmed)
        .textOrNull("known_dump", r.knownDump);
    return m.str() + "\n";
}

} // namespace corvane::backup
