#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/DB_uteis.h"
#include "app/Quorvia_CarregaFotos.h"
#include "app/server/AppServerSupport.h"
#include "controls/image/DsGif.h"
#include "gui/Jpeg.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"

using namespace guitest;

namespace {

// Writes a small real picture of one colour, of the kind Imagem is.
template <typename Imagem = TJPEGImage>
void GravaImagem(const std::filesystem::path& Caminho, TColor Cor) {
    TBitmap bitmap;
    bitmap.SetSize(24, 32);
    bitmap.GetCanvas()->GetBrush()->SetColor(Cor);
    bitmap.GetCanvas()->FillRect(TRect{0, 0, 24, 32});
    Imagem imagem;
    imagem.Assign(&bitmap);
    imagem.SaveToFile(Caminho.string());
}

void GravaJpeg(const std::filesystem::path& Caminho, TColor Cor) { GravaImagem(Caminho, Cor); }

std::string LeArquivo(const std::filesystem::path& Caminho) {
    std::ifstream f(Caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class CarregaFotosTest : public AppServerTest {
protected:
    void SetUp() override {
        AppServerTest::SetUp();
        Fotos = Pasta.Pasta() / "fotos";
        std::filesystem::create_directory(Fotos);
    }
    void TearDown() override {
        ExecutaSQL(Bases->Query3, "UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL");
    }
    // The stored photo of a student; "NULL" when there is none.
    std::string FotoDe(const std::string& Matricula) {
        AbreSQL(Bases->Query3, "SELECT FOTO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"" + Matricula + "\"");
        TField* foto = Bases->Query3->FieldByName("FOTO");
        return foto->IsNull() ? "NULL" : foto->GetAsString();
    }
    int AlunosComFoto() {
        AbreSQL(Bases->Query3, "SELECT COUNT(*) AS N FROM quorvdb.CAD_ALUNOS WHERE FOTO IS NOT NULL");
        return Bases->Query3->FieldByName("N")->GetAsInteger();
    }
    TListItem* Linha(const std::string& Nome) {
        TListItems* linhas = frmCarregaFotos->ListaDeFotos->GetItems();
        for (int i = 0; i < linhas->GetCount(); ++i)
            if (linhas->GetItem(i)->GetCaption() == Nome) return linhas->GetItem(i);
        return nullptr;
    }
    // Picks the folder with the edit's browse button, as the user does.
    void EscolhePasta(const std::filesystem::path& Pasta) {
        Dialogos.Responder.FolderAnswers.push_back(Pasta.string());
        Click(frmCarregaFotos->Diretorio->GetButton());
    }

    TResponderScope Dialogos;
    std::filesystem::path Fotos;
};

TEST_F(CarregaFotosTest, ListsTheFolderAndStoresEachFileWholeInItsStudent) {
    ExecutaSQL(Bases->Query3, "UPDATE quorvdb.CAD_ALUNOS SET FOTO = \"antiga\" WHERE MATRICULA = \"23C001\"");
    GravaJpeg(Fotos / "23C001.jpg", clRed);
    GravaJpeg(Fotos / "24M001.jpg", clBlue);
    GravaJpeg(Fotos / "99X999.jpg", clGreen);
    GravaJpeg(Fotos / "24C002.copia.jpg", clYellow);
    // A name that would select every student if it were pasted unescaped.
    GravaJpeg(Fotos / "x\" OR \"1\"=\"1.jpg", clAqua);
    GravaJpeg(Fotos / "24C001.png", clNavy);
    std::ofstream(Fotos / "leia-me.txt") << "nada";

    frmCarregaFotos->Show();
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(), "");
    EscolhePasta(Fotos);
    ASSERT_EQ(Dialogos.Responder.Folders.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Folders[0].Title, "Selecione o diretório onde estão gravadas as fotos dos alunos");

    EXPECT_EQ(frmCarregaFotos->Label3->GetCaption(), "Fotos encontradas na pasta (5)");
    EXPECT_TRUE(frmCarregaFotos->Carrega->GetEnabled());
    struct {
        const char* Foto;
        const char* Nome;
        const char* TemFoto;
        int Imagem;
    } const esperadas[] = {
        {"23C001", "ANA BEATRIZ SOUZA", "Sim", ImagemTemFoto},
        {"24M001", nullptr, "Não", -1},
        {"99X999", "Não tem aluno relacionado", "", -1},
        {"24C002", nullptr, "Não", -1},
        {"x\" OR \"1\"=\"1", "Não tem aluno relacionado", "", -1},
    };
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e.Foto);
        TListItem* linha = Linha(e.Foto);
        ASSERT_NE(linha, nullptr);
        if (e.Nome) {
            EXPECT_EQ(linha->GetSubItems()->Get(0), e.Nome);
        }
        EXPECT_EQ(linha->GetSubItems()->Get(1), e.TemFoto);
        EXPECT_EQ(linha->GetImageIndex(), e.Imagem);
    }
    SaveGrab(frmCarregaFotos, "app-carrega-fotos-listed");

    Click(frmCarregaFotos->Carrega);

    EXPECT_EQ(FotoDe("23C001"), LeArquivo(Fotos / "23C001.jpg"));   // replaced
    EXPECT_EQ(FotoDe("24M001"), LeArquivo(Fotos / "24M001.jpg"));
    EXPECT_EQ(FotoDe("24C002"), "NULL");   // "24C002.jpg" does not exist: counted apart
    EXPECT_EQ(AlunosComFoto(), 2);
    for (const char* comImagem : {"23C001", "24M001"})
        EXPECT_EQ(Linha(comImagem)->GetImageIndex(), ImagemTemFoto) << comImagem;
    // Files without a student are not shown as loaded, and the count says so.
    for (const char* semImagem : {"24C002", "99X999", "x\" OR \"1\"=\"1"})
        EXPECT_EQ(Linha(semImagem)->GetImageIndex(), -1) << semImagem;
    EXPECT_EQ(frmCarregaFotos->FotosCarregadas, 2);
    EXPECT_EQ(frmCarregaFotos->FotosSemAluno, 2);
    EXPECT_EQ(frmCarregaFotos->FotosOutroNome, 1);   // "24C002.copia.jpg"
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 2. 2 arquivo(s) não carregado(s): sem aluno relacionado. 1 arquivo(s) não "
              "carregado(s): nome diferente de \"<matrícula>.jpg\".");
    SaveGrab(frmCarregaFotos, "app-carrega-fotos-loaded");
    // The list keeps what the listing read.
    EXPECT_EQ(Linha("24M001")->GetSubItems()->Get(1), "Não");
}

TEST_F(CarregaFotosTest, AnyCaseOfTheExtensionIsTakenAndFilesThatAreNoPictureAreSkipped) {
    GravaJpeg(Fotos / "23C002.JPG", clRed);
    GravaJpeg(Fotos / "23C005.Jpg", clBlue);
    std::ofstream(Fotos / "24M001.jpg") << "isto não é uma foto";
    std::ofstream(Fotos / "24M002.jpg");   // empty
    frmCarregaFotos->Show();
    EscolhePasta(Fotos);
    EXPECT_EQ(frmCarregaFotos->Label3->GetCaption(), "Fotos encontradas na pasta (4)");

    Click(frmCarregaFotos->Carrega);
    EXPECT_EQ(FotoDe("23C002"), LeArquivo(Fotos / "23C002.JPG"));
    EXPECT_EQ(FotoDe("23C005"), LeArquivo(Fotos / "23C005.Jpg"));
    EXPECT_EQ(FotoDe("24M001"), "NULL");
    EXPECT_EQ(FotoDe("24M002"), "NULL");
    EXPECT_EQ(AlunosComFoto(), 2);
    EXPECT_EQ(frmCarregaFotos->FotosIgnoradas, 2);
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 2. 2 arquivo(s) ignorado(s): não contêm uma imagem.");
    EXPECT_EQ(Linha("24M001")->GetImageIndex(), -1);
    EXPECT_EQ(Linha("23C002")->GetImageIndex(), ImagemTemFoto);
}

// A file that begins as a picture but cannot be shown (garbage after the
// header, a picture cut short, a header claiming a huge size) is not stored
// and is counted as no picture; one claiming 16000 x 16000 pixels over
// enough bytes to be read (it would take gigabytes wherever the record is
// shown) is not stored either, and told apart. The good file beside them
// still reaches its own student.
TEST_F(CarregaFotosTest, AFileThatBeginsAsAPictureButCannotBeReadIsNotStored) {
    GravaJpeg(Fotos / "24M001.jpg", clBlue);
    const std::string jpeg = LeArquivo(Fotos / "24M001.jpg");
    // The start-of-frame's height and width claim 65500 x 65500 pixels.
    const size_t quadro = jpeg.find("\xFF\xC0");
    ASSERT_NE(quadro, std::string::npos);
    std::string enorme = jpeg;
    enorme.replace(quadro + 5, 4, "\xFF\xDC\xFF\xDC");
    // 16000 x 16000, its scan followed by 1.2 MB of filler before the end.
    std::string gigante = jpeg;
    gigante.replace(quadro + 5, 4, "\x3E\x80\x3E\x80");
    gigante.insert(gigante.rfind("\xFF\xD9"), std::string(1'200'000, '\x55'));
    const std::pair<const char*, std::string> ruins[] = {
        {"23C001.jpg", "\xFF\xD8\xFF\xE0 isto não é uma foto"},
        {"23C002.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"23C005.jpg", enorme},
        {"24C001.jpg", gigante},
    };
    for (const auto& [nome, dados] : ruins) std::ofstream(Fotos / nome, std::ios::binary) << dados;
    frmCarregaFotos->Show();
    EscolhePasta(Fotos);
    Click(frmCarregaFotos->Carrega);
    for (const auto& [nome, dados] : ruins) {
        SCOPED_TRACE(nome);
        const std::string numero = std::string(nome).substr(0, 6);
        EXPECT_EQ(FotoDe(numero), "NULL");
        EXPECT_EQ(Linha(numero)->GetImageIndex(), -1);
    }
    EXPECT_EQ(FotoDe("24M001"), jpeg);
    EXPECT_EQ(AlunosComFoto(), 1);
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 1. 3 arquivo(s) ignorado(s): não contêm uma imagem. 1 arquivo(s) não "
              "carregado(s): imagem com mais de 50 megapixels.");
}

// A GIF or bitmap named as a photo that has more than 50 megapixels is
// refused from its header, before its pixels are decoded: 50 KB of LZW
// codes fill 8192 x 8192 and a hundred bytes of run-length rows declare as
// many, hundreds of megabytes once read. Under a bound on memory they are
// told apart as too large (not as no picture), and what the students had
// stays stored.
TEST_F(CarregaFotosTest, AGifOrBitmapOfMoreThan50MegapixelsIsToldAndNotStored) {
    ExecutaSQL(Bases->Query3, "UPDATE quorvdb.CAD_ALUNOS SET FOTO = \"antiga\" WHERE MATRICULA = \"23C001\"");
    std::ofstream(Fotos / "23C001.jpg", std::ios::binary) << crafted::FilledGif(8192, 8192, 8192, 8192);
    std::ofstream(Fotos / "24M001.jpg", std::ios::binary) << crafted::RunLengthBmp(8192, 8192);
    frmCarregaFotos->Show();
    EscolhePasta(Fotos);
    const int resultado = childprocess::Run(
        [&] {
            Click(frmCarregaFotos->Carrega);
            return frmCarregaFotos->Label2->GetCaption() ==
                           "Fotos carregadas: 0. 2 arquivo(s) não carregado(s): imagem com mais de 50 megapixels."
                       ? 0
                       : 1;
        },
        60, size_t(256) << 20);
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(FotoDe("23C001"), "antiga");
    EXPECT_EQ(FotoDe("24M001"), "NULL");
}

// A ".jpg" file holding a GIF picture is not stored (the student's ID card
// printed without the photo, which showed in the windows) and the summary
// says why; a JPEG and a bitmap beside it, which the card prints, are.
TEST_F(CarregaFotosTest, AGifNamedAsAPhotoIsToldAndNotStored) {
    GravaImagem<TDsGIFImage>(Fotos / "23C001.jpg", clRed);
    GravaImagem<TBitmap>(Fotos / "24M001.jpg", clGreen);
    GravaJpeg(Fotos / "24M002.jpg", clBlue);
    ASSERT_EQ(LeArquivo(Fotos / "23C001.jpg").substr(0, 3), "GIF");
    frmCarregaFotos->Show();
    EscolhePasta(Fotos);
    Click(frmCarregaFotos->Carrega);
    EXPECT_EQ(FotoDe("23C001"), "NULL");
    EXPECT_EQ(FotoDe("24M001"), LeArquivo(Fotos / "24M001.jpg"));
    EXPECT_EQ(FotoDe("24M002"), LeArquivo(Fotos / "24M002.jpg"));
    EXPECT_EQ(frmCarregaFotos->FotosGif, 1);
    EXPECT_EQ(Linha("23C001")->GetImageIndex(), -1);
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 2. 1 arquivo(s) não carregado(s): imagem GIF, que a carteira de estudante não "
              "imprime (salve a foto como JPEG).");
}

// A file too long for one statement of the server (its max_allowed_packet,
// counted as the escaped text the photo becomes) is left out and told; the
// files after it are still stored, on the same connection.
TEST_F(CarregaFotosTest, AFileTheServerCannotTakeIsLeftOutAndTheOthersAreStored) {
    AbreSQL(Bases->Query3, "SELECT @@max_allowed_packet AS LIMITE");
    const size_t limite = static_cast<size_t>(Bases->Query3->FieldByName("LIMITE")->GetAsLargeInt());
    const std::string cabecalho = "\xFF\xD8\xFF\xE0";
    struct Arquivo {
        const char* Nome;
        size_t Tamanho;   // a JPEG header, then zero bytes (two bytes each once escaped)
    };
    const Arquivo grandes[] = {{"23C001.jpg", limite + 1}, {"23C002.jpg", limite / 2 + 16}};
    for (const Arquivo& a : grandes) {
        std::string dados(a.Tamanho, '\0');
        dados.replace(0, cabecalho.size(), cabecalho);
        std::ofstream(Fotos / a.Nome, std::ios::binary) << dados;
    }
    GravaJpeg(Fotos / "23C005.jpg", clBlue);
    const std::string conexao = ValorSQL("SELECT CONNECTION_ID()");
    frmCarregaFotos->Show();
    EscolhePasta(Fotos);
    Click(frmCarregaFotos->Carrega);
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(FotoDe("23C001"), "NULL");
    EXPECT_EQ(FotoDe("23C002"), "NULL");
    EXPECT_TRUE(FotoDe("23C005") == LeArquivo(Fotos / "23C005.jpg"));
    EXPECT_EQ(frmCarregaFotos->FotosGrandes, 2);
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 1. 2 arquivo(s) não carregado(s): maior(es) do que o servidor aceita.");
    EXPECT_EQ(Linha("23C001")->GetImageIndex(), -1);
    EXPECT_EQ(Linha("23C005")->GetImageIndex(), ImagemTemFoto);
    EXPECT_EQ(Bases->Query->GetState(), dsBrowse);
    EXPECT_EQ(ValorSQL("SELECT CONNECTION_ID()"), conexao);
    frmCarregaFotos->Close();
}

// Files the server finds one student by (his number in other capitals, or
// with a blank after it) give him the first of them in the list's order; the
// others are not stored over it unseen, and the count tells them apart
// (every file was stored, the last one staying, and all counted as loaded).
// A file of his that is no picture leaves the next one to be his photo.
TEST_F(CarregaFotosTest, ASecondFileOfAStudentAlreadyLoadedIsNotStoredOverTheFirst) {
    std::ofstream(Fotos / "23C001.JPG") << "isto não é uma foto";
    GravaJpeg(Fotos / "23C001.jpg", clRed);
    GravaJpeg(Fotos / "23c001.jpg", clBlue);
    GravaJpeg(Fotos / "24M001 .jpg", clGreen);
    GravaJpeg(Fotos / "24M001.jpg", clYellow);
    GravaJpeg(Fotos / "24M002.jpg", clAqua);
    frmCarregaFotos->Show();
    EscolhePasta(Fotos);
    EXPECT_EQ(frmCarregaFotos->Label3->GetCaption(), "Fotos encontradas na pasta (6)");

    Click(frmCarregaFotos->Carrega);
    EXPECT_TRUE(FotoDe("23C001") == LeArquivo(Fotos / "23C001.jpg"));
    EXPECT_TRUE(FotoDe("24M001") == LeArquivo(Fotos / "24M001 .jpg"));
    EXPECT_TRUE(FotoDe("24M002") == LeArquivo(Fotos / "24M002.jpg"));
    EXPECT_EQ(AlunosComFoto(), 3);
    EXPECT_EQ(frmCarregaFotos->FotosCarregadas, 3);
    EXPECT_EQ(frmCarregaFotos->FotosRepetidas, 2);
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 3. 1 arquivo(s) ignorado(s): não contêm uma imagem. 2 arquivo(s) não "
              "carregado(s): outra foto do mesmo aluno já foi carregada.");
    // Only the rows of the files stored show as loaded, in the list's order.
    const std::vector<int> imagens = {-1, ImagemTemFoto, -1, ImagemTemFoto, -1, ImagemTemFoto};
    std::vector<int> mostradas;
    std::vector<std::string> nomes;
    TListItems* linhas = frmCarregaFotos->ListaDeFotos->GetItems();
    for (int i = 0; i < linhas->GetCount(); ++i) {
        mostradas.push_back(linhas->GetItem(i)->GetImageIndex());
        nomes.push_back(linhas->GetItem(i)->GetCaption());
    }
    EXPECT_EQ(nomes, (std::vector<std::string>{"23C001", "23C001", "23c001", "24M001 ", "24M001", "24M002"}));
    EXPECT_EQ(mostradas, imagens);
    frmCarregaFotos->Close();
}

// A file is a student's photo only when its name is his number, but for
// capitals and blanks at the end: one that the server would match with other
// accents is listed, and counted, as a file of no student, and nothing is
// stored on the student it resembles.
TEST_F(CarregaFotosTest, AFileIsAStudentsPhotoOnlyWhenItsNameIsHisNumber) {
    const char* const parecidos[] = {"23Ç001", "23ç001", "24Ç001", "24ç001"};
    for (const char* nome : parecidos) GravaJpeg(Fotos / (std::string(nome) + ".jpg"), clRed);
    GravaJpeg(Fotos / "24C001.jpg", clBlue);
    frmCarregaFotos->Show();
    EscolhePasta(Fotos);
    EXPECT_EQ(frmCarregaFotos->Label3->GetCaption(), "Fotos encontradas na pasta (5)");
    for (const char* nome : parecidos) {
        SCOPED_TRACE(nome);
        TListItem* linha = Linha(nome);
        ASSERT_NE(linha, nullptr);
        EXPECT_EQ(linha->GetSubItems()->Get(0), "Não tem aluno relacionado");
        EXPECT_EQ(linha->GetSubItems()->Get(1), "");
    }
    ASSERT_NE(Linha("24C001"), nullptr);
    EXPECT_EQ(Linha("24C001")->GetSubItems()->Get(1), "Não");

    Click(frmCarregaFotos->Carrega);
    EXPECT_EQ(FotoDe("23C001"), "NULL");
    EXPECT_TRUE(FotoDe("24C001") == LeArquivo(Fotos / "24C001.jpg"));
    EXPECT_EQ(AlunosComFoto(), 1);
    EXPECT_EQ(frmCarregaFotos->FotosCarregadas, 1);
    EXPECT_EQ(frmCarregaFotos->FotosSemAluno, 4);
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 1. 4 arquivo(s) não carregado(s): sem aluno relacionado.");
    for (const char* nome : parecidos) EXPECT_EQ(Linha(nome)->GetImageIndex(), -1) << nome;
    frmCarregaFotos->Close();
}

TEST_F(CarregaFotosTest, AnEmptyOrMissingFolderListsNothing) {
    for (const std::filesystem::path& pasta : {Fotos, Fotos / "nao-existe"}) {
        SCOPED_TRACE(pasta.string());
        frmCarregaFotos->Diretorio->SetText(pasta.string());
        EXPECT_EQ(frmCarregaFotos->ListaDeFotos->GetItems()->GetCount(), 0);
        EXPECT_EQ(frmCarregaFotos->Label3->GetCaption(), "Fotos encontradas na pasta (0)");
        EXPECT_FALSE(frmCarregaFotos->Carrega->GetEnabled());
    }
}

TEST_F(CarregaFotosTest, TheMenuCommandOpensTheWindowModal) {
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        EXPECT_EQ(form, frmCarregaFotos);
        Click(frmCarregaFotos->Fechar);
    };
    Jan_Inicial->CarregarFotos1->Click();
    ASSERT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
    EXPECT_FALSE(frmCarregaFotos->GetVisible());
    // It sat under the strip, which took its width and has it back.
    EXPECT_EQ(frmCarregaFotos->GetTop(), TopoSobAFaixa());
    EXPECT_EQ(Jan_Inicial->GetWidth(), Screen->GetWidth());
}

}  // namespace
