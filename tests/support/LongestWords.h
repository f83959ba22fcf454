#pragma once

#include "invoice/NumberToWords.h"

#include <string>

// The whole złoty within ±99 999 999 999,99 whose amount in words is the longest: each group
// of thousands adds its own words, so the longest of each group together make the longest.
inline long long LongestWordsZloty() {
    const struct {
        long long scale;
        int largest;
    } groups[] = {{1000000000, 99}, {1000000, 999}, {1000, 999}, {1, 999}};
    long long zloty = 0;
    for (const auto& group : groups) {
        int best = 0;
        size_t longest = 0;
        for (int count = 1; count <= group.largest; ++count) {
            const size_t length =
                std::string(NumberToWords::ToWords(count * group.scale).data).size();
            if (length > longest) {
                longest = length;
                best = count;
            }
        }
        zloty += best * group.scale;
    }
    return zloty;
}
