#pragma once

#include <string>

#include "page/Browser.h"

// `count` members as a page lists them: the nicknames `name`1, `name`2, …, the cards 片1, 片2, …
// and the numbers from 1000000001 on.
inline MemberRows numberedRows(int count, const std::string& name) {
    MemberRows rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({name + std::to_string(i), "片" + std::to_string(i),
                        std::to_string(1'000'000'000 + i)});
    }
    return rows;
}
