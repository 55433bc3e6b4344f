// The header and cookie text operations over arbitrary texts and markers.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "net/header_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "text/ascii.h"

namespace {

using varnel::test::Check;

// The full-width space in GBK. Its first byte is itself a lead byte, which matters to the order of
// tests in HasBlankCharacter.
const std::string kFullWidthSpace = "\xA1\xA1";

// Position of `needle` in `text` at a character boundary at or after `from` (itself one).
std::size_t FindCharacterAligned(const std::string& text, const std::string& needle,
                                 std::size_t from) {
    // Stepping two bytes over a lead byte keeps a second byte from matching: in 81 3B 3B a search
    // for ";" gives 2, not 1. A lead byte at the very end steps past the size and ends the loop.
    for (std::size_t i = from; i < text.size(); i += varnel::test::IsLeadByte(text[i]) ? 2 : 1) {
        if (text.compare(i, needle.size(), needle) == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// The items of `text` at each `separator` found on a character boundary; a last empty piece is
// not an item.
std::vector<std::string> SplitAt(const std::string& text, const std::string& separator) {
    // `separator` must not be empty, or `from` would never move on; the callers here pass "; " and
    // ";". Empty pieces between separators are kept: "a;;b;" at ";" gives "a", "" and "b".
    std::vector<std::string> items;
    std::size_t from = 0;
    for (std::size_t at = FindCharacterAligned(text, separator, 0); at != std::string::npos;
         at = FindCharacterAligned(text, separator, from)) {
        items.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    if (from < text.size()) {
        items.push_back(text.substr(from));
    }
    return items;
}

bool HasBlankCharacter(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // This must come before the lead byte test, which would skip the space as an ordinary
        // two-byte character. Looking only at character starts matters too: B0 A1 A1 B0 holds A1
        // A1 across two characters and has no blank.
        if (text.compare(i, 2, kFullWidthSpace) == 0) {
            return true;
        }
        if (varnel::test::IsLeadByte(text[i])) {
            ++i;
        } else if (text[i] == ' ') {
            return true;
        }
    }
    return false;
}

bool AllDistinct(const std::vector<std::string>& items) {
    // The set drops repeats, so the sizes agree only when there are none. Items are compared byte
    // for byte, so "a=1" and "A=1" are distinct.
    return std::set<std::string>(items.begin(), items.end()).size() == items.size();
}

void CheckTextBetween(const std::string& text, const std::string& left, const std::string& right,
                      int start, bool caseSensitive) {
    // `start` can be any int, negative or far past the end. An empty result passes the check,
    // since an empty string is found in every text.
    const std::string between = varnel::TextBetween(text, left, right, start, caseSensitive);
    Check(text.find(between) != std::string::npos, "TextBetween gives a piece of the text",
          between);
    (void)varnel::TextBetween(text, left, right);
}

void CheckHeaderLineValue(const std::string& line) {
    const std::string value = varnel::HeaderLineValue(line);
    Check(line.find(value) != std::string::npos, "HeaderLineValue gives a piece of the line");
    Check(value.empty() || value[0] != ' ', "HeaderLineValue trims leading blanks", value);
    Check(value.compare(0, 2, kFullWidthSpace) != 0, "HeaderLineValue trims full-width blanks",
          value);
    // A colon that is the second byte of a character does not count, so 81 3A must give an empty
    // value. The reverse is not demanded: a line with a colon may still have an empty value.
    if (!varnel::test::HasCharacter(line, ':')) {
        Check(value.empty(), "HeaderLineValue of a line without a colon is empty", line);
    }
}

// Both texts are taken by value because MergeCookies changes its arguments; the caller's strings
// stay intact for the second call with the roles swapped.
void CheckMergeCookies(std::string cookies, std::string received) {
    const std::string merged = varnel::MergeCookies(cookies, received);
    Check(merged == cookies, "MergeCookies writes its result back", merged);
    Check(!HasBlankCharacter(received), "MergeCookies removes the blanks of the received text",
          received);
    const std::vector<std::string> items = SplitAt(merged, "; ");
    Check(AllDistinct(items), "MergeCookies leaves no repeated item", merged);
    for (const std::string& item : items) {
        // Only pure ASCII items are tested, because after a lead byte the "=" of "=deleted" may be
        // the second half of a character.
        const bool ascii = std::none_of(item.begin(), item.end(), varnel::test::IsLeadByte);
        Check(!ascii || !item.ends_with("=deleted"), "MergeCookies drops deleted items", item);
    }
}

void CheckRemoveDuplicateItems(const std::string& text, const std::string& separator) {
    (void)varnel::RemoveDuplicateItems(text, separator);
    // The arbitrary separator above only has to be survived, as it may be empty or split
    // characters; the item rules are checked with these two.
    for (const std::string fixed : {"; ", ";"}) {
        const std::vector<std::string> before = SplitAt(text, fixed);
        const std::vector<std::string> after =
            SplitAt(varnel::RemoveDuplicateItems(text, fixed), fixed);
        Check(AllDistinct(after), "RemoveDuplicateItems leaves no repeat", text);
        // An empty item kept last vanishes when the result is split again.
        std::set<std::string> kept(after.begin(), after.end());
        std::set<std::string> distinct(before.begin(), before.end());
        // Dropping the empty item from both sides makes them comparable: "a;;b;a" at ";" gives a,
        // b on each. Sets also leave the order of the items unchecked.
        kept.erase("");
        distinct.erase("");
        Check(kept == distinct, "RemoveDuplicateItems keeps every distinct item", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int start = input.ConsumeIntegral<int>();
    const bool caseSensitive = input.ConsumeBool();
    const std::string left = input.ConsumeRandomLengthString(64);
    const std::string right = input.ConsumeRandomLengthString(64);
    const std::string separator = input.ConsumeRandomLengthString(8);
    const std::string other = input.ConsumeRandomLengthString(4096);
    // This takes all that is left, so it must stay the last read. Changing the order or the limits
    // of the reads changes what saved inputs mean.
    const std::string text = input.ConsumeRemainingBytesAsString();

    CheckTextBetween(text, left, right, start, caseSensitive);
    CheckHeaderLineValue(text);
    CheckMergeCookies(other, text);
    // The second call swaps the roles, so each text serves once as the stored cookies and once as
    // the received ones.
    CheckMergeCookies(text, other);
    CheckRemoveDuplicateItems(text, separator);
    return 0;
}
