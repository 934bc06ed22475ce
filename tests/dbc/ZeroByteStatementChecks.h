// Statement texts with a zero byte inside: each driver whose client reads a
// text to its first zero byte refuses them before anything runs.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbc/DsDbcIntfs.h"

inline constexpr char ZeroByteRefusal[] =
    "The statement text holds a zero byte, which would end it there";

// Deletes from Table (whose Column is above 0 in every row) that, cut at
// their zero byte, would each run as a statement of its own.
inline std::vector<std::string> ZeroByteDeletes(const std::string& Table, const std::string& Column) {
    return {"DELETE FROM " + Table + '\0' + " WHERE " + Column + " < 0",
            "DELETE FROM " + Table + " WHERE " + Column + " > 0" + '\0' + " AND " + Column + " = 7"};
}

// Text run as a plain statement and as a prepared one is refused each time.
inline void ExpectZeroByteTextRefused(const IDsConnectionPtr& Connection, const std::string& Text) {
    SCOPED_TRACE(Text);
    for (bool prepared : {false, true}) {
        try {
            if (prepared)
                Connection->PrepareStatement(Text)->ExecuteUpdatePrepared();
            else
                Connection->CreateStatement()->ExecuteUpdate(Text);
            ADD_FAILURE() << "no error";
        } catch (const EDsSQLException& e) {
            EXPECT_EQ(std::string(e.what()), ZeroByteRefusal);
        }
    }
}
