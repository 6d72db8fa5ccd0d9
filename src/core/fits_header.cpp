/*
 * Reads and edits a FITS header held as a list of cards. find scans for a card by key, and number
 * and text decode its stored value. The setters format a value and have cfitsio build the card
 * image through makeCard; set then replaces the card of that key in place or appends it.
 * moveDiskKeywords subtracts an origin from the disk-centre and ORVA positions, keeping integers
 * integer. isStructural names the keys that describe the data layout and stored values.
 */
#include "core/fits_header.h"

#include <cmath>

#include "core/fits_library.h"


#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/errors.h"
#include "core/print.h"

namespace pel {

const FitsCard* FitsHeader::find(const std::string& key) const {
    // With duplicate keys the first card wins, and it is also the one set replaces.
    for (const auto& c : cards)
        if (c.key == key) return &c;
    return nullptr;
}

std::optional<double> FitsHeader::number(const std::string& key) const {
    const FitsCard* c = find(key);
    if (!c) return std::nullopt;
    std::string v = c->value;
    // Strings holding a number count too; FITS also allows 'D' as exponent letter.
    v.erase(std::remove(v.begin(), v.end(), '\''), v.end());
    std::replace(v.begin(), v.end(), 'D', 'E');
    // Only spaces are trimmed; a tab or other stray text makes the parse below fail.
    auto b = v.find_first_not_of(' ');
    auto e = v.find_last_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    v = v.substr(b, e - b + 1);
    // from_chars takes no leading plus, so "+1.5" becomes "1.5"; "'1.5D3'" becomes "1.5E3", read
    // as 1500.
    if (!v.empty() && v[0] == '+') v.erase(0, 1);
    double out = 0;
    auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    // A partial parse such as "12 px" counts as no number.
    if (res.ec != std::errc() || res.ptr != v.data() + v.size()) return std::nullopt;
    return out;
}

std::optional<std::string> FitsHeader::text(const std::string& key) const {
    const FitsCard* c = find(key);
    if (!c) return std::nullopt;
    std::string v = c->value;
    // Only a value quoted at both ends is unquoted; a number or T/F is returned as stored.
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') {
        v = v.substr(1, v.size() - 2);
        v = [](std::string s) {  // '' inside a FITS string is one quote
            std::string out;
            for (std::size_t i = 0; i < s.size(); ++i) {
                out += s[i];
                if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
            }
            return out;
        }(v);
        // Trailing spaces are dropped, leading ones kept; an all-space string gives "".
        auto e = v.find_last_not_of(' ');
        v = e == std::string::npos ? std::string() : v.substr(0, e + 1);
    }
    return v;
}

// With x0 100, a CENTER_X of 512 becomes 412; ORVA_XC, ORVA_X1 and ORVA_X2 move by the same
// amount.
void FitsHeader::moveDiskKeywords(long long x0, long long y0) {
    const std::pair<const char*, long long> moves[] = {{"CENTER_X", x0}, {"ORVA_XC", x0}, {"ORVA_X1", x0},
                                                       {"ORVA_X2", x0},  {"CENTER_Y", y0}, {"ORVA_YC", y0},
                                                       {"ORVA_Y1", y0},  {"ORVA_Y2", y0}};
    for (const auto& [key, by] : moves) {
        const FitsCard* card = find(key);
        const auto v = number(key);
        // Keys that are absent, not numeric or not finite are left alone.
        if (!card || !v || !std::isfinite(*v)) continue;
        // The comment is copied because the setter overwrites the card this pointer refers to;
        // below 1e15 a whole double converts to long long without loss.
        const std::string comment = card->comment;
        // Whole pixels stay whole (ORVA writes them as integers).
        if (*v == std::trunc(*v) && std::abs(*v) < 1e15) setInteger(key, static_cast<long long>(*v) - by, comment);
        else setNumber(key, *v - static_cast<double>(by), comment);
    }
}

bool FitsHeader::isStructural(const std::string& key) {
    // With the layout, the records that describe the stored values: a copy of them would
    // describe other data (cfitsio verifies CHECKSUM, viewers take DATAMIN/DATAMAX as levels,
    // BLANK is not allowed in floating data).
    static const char* names[] = {"SIMPLE", "BITPIX", "NAXIS",  "EXTEND",  "BZERO",   "BSCALE", "PCOUNT",
                                  "GCOUNT", "END",    "XTENSION", "DATAMIN", "DATAMAX", "CHECKSUM", "DATASUM",
                                  "BLANK"};
    for (const char* n : names)
        if (key == n) return true;
    // Every NAXISn key such as NAXIS1 or NAXIS3 is structural too; the length test leaves plain
    // NAXIS to the list above.
    return key.size() > 5 && key.compare(0, 5, "NAXIS") == 0;
}

// Keeps the card's position when the key exists; a new key goes to the end.
void FitsHeader::set(FitsCard card) {
    for (auto& c : cards) {
        if (c.key == card.key) {
            c = std::move(card);
            return;
        }
    }
    cards.push_back(std::move(card));
}

namespace {
FitsCard makeCard(const std::string& key, const std::string& value, const std::string& comment) {
    // The card image buffer is sized by cfitsio's FLEN_CARD and zeroed, so it ends in a
    // terminator.
    char card[FLEN_CARD] = {0};
    int status = 0;
    // Key, value and comment are each cut to 70 characters for cfitsio, while the FitsCard keeps
    // the uncut texts.
    std::string k = key.substr(0, 70), v = value.substr(0, 70), c = comment.substr(0, 70);
    fitsio().make_key(const_cast<char*>(k.c_str()), const_cast<char*>(v.c_str()), const_cast<char*>(c.c_str()),
                  card, &status);
    // A nonzero status from make_key becomes an IoError naming the key.
    if (status) throw IoError("invalid FITS keyword " + key);
    return FitsCard{key, value, comment, card};
}
}  // namespace

void FitsHeader::setNumber(const std::string& key, double value, const std::string& comment) {
    std::string v = toText(value);
    // When the text has no point, exponent or 'n', ".0" is added so the card reads as a real: "3"
    // becomes "3.0".
    if (v.find_first_of(".eEn") == std::string::npos) v += ".0";
    set(makeCard(key, v, comment));
}

void FitsHeader::setInteger(const std::string& key, long long value, const std::string& comment) {
    set(makeCard(key, std::to_string(value), comment));
}

void FitsHeader::setText(const std::string& key, const std::string& value, const std::string& comment) {
    // Quotes inside are doubled, the reverse of what text undoes: it's becomes 'it''s'.
    std::string quoted = "'";
    for (char ch : value) {
        quoted += ch;
        if (ch == '\'') quoted += '\'';
    }
    quoted += "'";
    set(makeCard(key, quoted, comment));
}

void FitsHeader::remove(const std::string& key) {
    // Every card of that key is removed, whereas set touches only the first.
    cards.erase(std::remove_if(cards.begin(), cards.end(), [&](const FitsCard& c) { return c.key == key; }),
                cards.end());
}

}  // namespace pel
