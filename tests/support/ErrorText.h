// The text of the error an action raises, or "no error" when it raises none.
#pragma once

#include <exception>
#include <string>

template <typename F>
std::string ErrorOf(F&& Action) {
    try {
        Action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}
