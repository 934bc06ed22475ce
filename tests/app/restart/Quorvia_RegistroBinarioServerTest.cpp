// The windows on a server that keeps a binary log of statements as they are
// (log_bin on, binlog_format STATEMENT): such a server refuses writes to
// InnoDB tables, temporary ones among them, at READ COMMITTED, so the
// transcript's copies keep the session's own level there. The program's own
// private MariaDB server (scripts/mariadb-test-server), started with its log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/server/AppServerSupport.h"
#include "components/DsDataset.h"

using namespace guitest;

namespace {

const std::string ScriptComRegistro = std::string(QUORVIA_SOURCE_DIR) + "/scripts/mariadb-test-server";

void ServidorComRegistro(const std::string& Acao) {
    const std::string comando = ScriptComRegistro + " " + Acao + " '" + QUORVIA_RESTART_STATE + "' >/dev/null";
    if (std::system(comando.c_str()) != 0) throw std::runtime_error("failed: " + comando);
}

class RegistroBinarioTest : public AppMenuTest {
protected:
    static void SetUpTestSuite() {
        setenv("QUORVIA_MARIADB_STATE", QUORVIA_RESTART_STATE, 1);
        std::filesystem::create_directories(std::filesystem::path(QUORVIA_RESTART_STATE).parent_path());
        setenv("QUORVIA_MARIADB_BINLOG_FORMAT", "STATEMENT", 1);
        ServidorComRegistro("start");
        unsetenv("QUORVIA_MARIADB_BINLOG_FORMAT");
        AppMenuTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() { ServidorComRegistro("stop"); }
};

}  // namespace

TEST_F(RegistroBinarioTest, TheTranscriptOpensAndListsItsRows) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    ASSERT_TRUE(frmHistorico->GetVisible());
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");
    EXPECT_GT(Bases->Query2->GetRecordCount(), 5);
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    for (const auto& m : Dialogos.Responder.Messages) ADD_FAILURE() << m.Text;
}
