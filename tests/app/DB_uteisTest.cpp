#include <gtest/gtest.h>

#include "app/DB_uteis.h"
#include "rtl/SysUtils.h"

namespace {

TEST(InteiroSQL, PassesIntegersAndRefusesEverythingElse) {
    const std::pair<const char*, const char*> aceitos[] = {
        {"3", "3"}, {" 12 ", "12"}, {"-1", "-1"}, {"007", "7"}, {"2147483648", "2147483648"}};
    for (const auto& [texto, esperado] : aceitos) EXPECT_EQ(InteiroSQL(texto), esperado) << texto;

    // A typed "$10" or "0x1F" means no hexadecimal number (it was stored as 16, 31).
    for (const char* texto :
         {"", "  ", "1.5", "1,5", "1 OR 1=1", "2); DROP TABLE NOTAS; --", "abc", "1e3", "0x1F", "$10", "-$10"})
        EXPECT_THROW(InteiroSQL(texto), EConvertError) << texto;
}

}  // namespace
