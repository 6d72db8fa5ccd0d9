#pragma once
// The keyword records of a FITS primary header, in file order, carried with an image.

#include <optional>
#include <string>
#include <vector>

namespace pel {

struct FitsCard {
    std::string key;      // keyword name, upper case ("SOLAR_R", "COMMENT", ...)
    std::string value;    // value text as stored (strings keep their quotes), "" when none
    std::string comment;  // comment text, "" when none
    std::string card;     // the whole 80-character record as stored
};

class FitsHeader {
public:
    std::vector<FitsCard> cards;

    bool empty() const { return cards.empty(); }
    const FitsCard* find(const std::string& key) const;
    bool has(const std::string& key) const { return find(key) != nullptr; }

    // A numeric keyword's value; nullopt when missing or not a number.
    std::optional<double> number(const std::string& key) const;
    // A string keyword's value without its quotes and trailing blanks (numbers as stored).
    std::optional<std::string> text(const std::string& key) const;

    // Sets a keyword (replacing the first record of that name, else appending).
    void setNumber(const std::string& key, double value, const std::string& comment = "");
    void setInteger(const std::string& key, long long value, const std::string& comment = "");
    void setText(const std::string& key, const std::string& value, const std::string& comment = "");
    void remove(const std::string& key);

    // Moves ORVA's disk and box keywords (CENTER_X/Y, ORVA_XC/YC, ORVA_X1/X2/Y1/Y2) into a cut
    // of the image whose first stored column and row were `x0` and `y0` (stored rows: the
    // bottom of the picture first): each position loses the cut's origin. Whole values stay
    // whole; keywords that are missing or not numbers are left alone.
    void moveDiskKeywords(long long x0, long long y0);

    // True for keywords that describe the data array and are rewritten from it (the layout, the
    // scaling, BLANK, DATAMIN/DATAMAX and the checksums): a written file never copies them.
    static bool isStructural(const std::string& key);

private:
    void set(FitsCard card);
};

}  // namespace pel
