// The tables of the lookup tests over keys at the edges of their kinds: a
// table of keys, with a row a key in the order given (ID from 1, K the key as
// SQL writes it, NAME "k" and the ID), and a table of users of one row
// (1, NULL) whose K takes a key of the same kind.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> LookupKeyTablesSql(const std::string& keys, const std::string& users,
                                                   const std::string& type, const std::vector<const char*>& values) {
    std::string rows;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        rows += (i ? ", (" : "(") + id + ", " + values[i] + ", 'k" + id + "')";
    }
    return {"DROP TABLE IF EXISTS " + keys,
            "CREATE TABLE " + keys + " (ID INT PRIMARY KEY, K " + type + ", NAME VARCHAR(8))",
            "INSERT INTO " + keys + " VALUES " + rows,
            "DROP TABLE IF EXISTS " + users,
            "CREATE TABLE " + users + " (ID INT PRIMARY KEY, K " + type + ")",
            "INSERT INTO " + users + " VALUES (1, NULL)"};
}
