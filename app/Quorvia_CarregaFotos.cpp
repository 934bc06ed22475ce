#include "Quorvia_CarregaFotos.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <vector>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Cadastro.h"
#include "Quorvia_MenuPrinc.h"
#include "Quorvia_Controles.h"
#include "controls/image/DsGif.h"
#include "controls/image/DsImage.h"
#include "gui/Graphics.h"
#include "gui/Jpeg.h"
#include "rtl/SysUtils.h"

TfrmCarregaFotos* frmCarregaFotos = nullptr;

namespace {

// A 16 x 16 picture of one colour with a darker frame.
void AdicionaImagem(TImageList* Lista, TColor Cor) {
    TBitmap imagem;
    imagem.SetSize(16, 16);
    TCanvas* canvas = imagem.GetCanvas();
    canvas->GetBrush()->SetColor(Cor);
    canvas->GetPen()->SetColor(clBlack);
    canvas->Rectangle(2, 2, 14, 14);
    Lista->Add(&imagem, nullptr);
}

// True when the name ends in ".jpg", in any case.
bool ExtensaoJpg(const std::string& Nome) {
    return Nome.size() >= 4 && LowerCase(Nome.substr(Nome.size() - 4)) == ".jpg";
}

// True when the file begins as a picture the data-aware picture shows.
bool EhImagem(const std::string& Caminho) {
    uint8_t cabecalho[3] = {0, 0, 0};
    std::ifstream arquivo(Caminho, std::ios::binary);
    arquivo.read(reinterpret_cast<char*>(cabecalho), sizeof cabecalho);
    if (arquivo.gcount() < 3) return false;
    return frmCadastro->Foto->DetectImageKind(cabecalho) != ikUnknown;
}

// The file whole, when it has at most Limite bytes (a longer one could not
// be stored anyway, and is not read): false otherwise.
bool LeAte(const std::string& Caminho, int64_t Limite, std::string& Dados) {
    std::error_code erro;
    const uintmax_t tamanho = std::filesystem::file_size(Caminho, erro);
    if (erro || Limite < 0 || tamanho > static_cast<uintmax_t>(Limite)) return false;
    std::ifstream arquivo(Caminho, std::ios::binary);
    Dados.assign(static_cast<size_t>(tamanho), '\0');
    arquivo.read(Dados.data(), static_cast<std::streamsize>(Dados.size()));
    Dados.resize(static_cast<size_t>(arquivo.gcount()));
    return true;
}

// The pixels of the picture when it can be read whole as the kind its
// first bytes say; -1 when it cannot (a header followed by anything else
// would be stored and show as nothing). A JPEG is read at an eighth of its
// size: every byte is still read, and its bitmap stays small whatever size
// the header claims; its full size is eight times that, give or take seven
// pixels a side. A bitmap or GIF of more than MaxPixelsFoto is refused from
// its header, before its pixels are decoded (a few kilobytes of coded rows
// can fill a gigabyte), and counts as more than that.
int64_t PixelsDaImagem(const std::string& Dados) {
    if (Dados.size() < 3) return -1;
    uint8_t cabecalho[3];
    std::memcpy(cabecalho, Dados.data(), sizeof cabecalho);
    TStringStream fluxo(Dados);
    const auto pixels = [](const TGraphic& Imagem, int64_t Escala) {
        return Imagem.GetEmpty() ? -1 : int64_t{Imagem.GetWidth()} * Escala * Imagem.GetHeight() * Escala;
    };
    try {
        switch (frmCadastro->Foto->DetectImageKind(cabecalho)) {
            case ikJPEG: {
                TJPEGImage jpeg;
                jpeg.SetScale(TJPEGScale::jsEighth);
                jpeg.LoadFromStream(&fluxo);
                return pixels(jpeg, 8);
            }
            case ikBitmap: {
                TBitmap bitmap;
                bitmap.MaxPixels = MaxPixelsFoto;
                bitmap.LoadFromStream(&fluxo);
                return pixels(bitmap, 1);
            }
            case ikGIF: {
                TDsGIFImage gif;
                gif.MaxPixels = MaxPixelsFoto;
                gif.LoadFromStream(&fluxo);
                return pixels(gif, 1);
            }
            default: return -1;
        }
    } catch (const EGraphicTooLarge&) {
        return MaxPixelsFoto + 1;
    } catch (const std::exception&) {
        return -1;
    }
}

// Opens Consulta on the columns Colunas of the student whose number is
// Matricula: false when there is none. The server compares the numbers
// without telling accents apart either ("23Ç001" finds 23C001), and a file
// so named is the photo of no student: the numbers are compared here, with
// only their capitals and blanks at the end let go ("23c001" and "23C001 "
// are 23C001's, as file names are often typed).
bool AlunoDaFoto(TDsQuery* Consulta, const char* Colunas, const std::string& Matricula) {
    if (!AbreSQL(Consulta, Format("SELECT %s FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"%s\"",
                                  std::string(Colunas), TextoSQL(Matricula))))
        return false;
    const auto semBrancosNoFim = [](std::string Texto) {
        Texto.erase(Texto.find_last_not_of(' ') + 1);
        return Texto;
    };
    if (SameText(semBrancosNoFim(Consulta->FieldByName("MATRICULA")->GetAsString()), semBrancosNoFim(Matricula)))
        return true;
    Consulta->Close();
    return false;
}

}  // namespace

TfrmCarregaFotos::TfrmCarregaFotos(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmCarregaFotos");
    SetCaption("Carrega Fotos");
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    SetClientWidth(540);
    SetClientHeight(392);

    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    AdicionaImagem(ImageList1, clWhite);
    AdicionaImagem(ImageList1, clLime);

    Label1 = CriaControle<TLabel>(this, this, "Label1", 8, 8, 200, 13);
    Label1->SetCaption("Selecione o diretório das fotos");
    Diretorio = CriaControle<TDirectoryEdit>(this, this, "Diretorio", 8, 24, 524, 21);
    Diretorio->DialogKind = dkWin32;
    Diretorio->DialogText = "Selecione o diretório onde estão gravadas as fotos dos alunos";
    Diretorio->OnChange = [this](TObject* s) { DiretorioChange(s); };

    Label3 = CriaControle<TLabel>(this, this, "Label3", 8, 54, 300, 13);
    Label3->SetCaption("Fotos encontradas na pasta");
    ListaDeFotos = CriaControle<TListView>(this, this, "ListaDeFotos", 8, 70, 524, 240);
    ListaDeFotos->ViewStyle = TViewStyle::vsReport;
    ListaDeFotos->ReadOnly = true;
    ListaDeFotos->SetRowSelect(true);
    ListaDeFotos->SetColumnClick(false);
    ListaDeFotos->SetSmallImages(ImageList1);
    const struct {
        const char* Titulo;
        int Largura;
    } colunas[] = {{"Foto (.jpg)", 80}, {"Nome do Aluno", 361}, {"Tem Foto", 70}};
    for (const auto& c : colunas) {
        TListColumn* coluna = ListaDeFotos->GetColumns()->Add();
        coluna->SetCaption(c.Titulo);
        coluna->SetWidth(c.Largura);
    }

    ProgressBar1 = CriaControle<TProgressBar>(this, this, "ProgressBar1", 8, 318, 524, 16);
    // Beside the buttons, wrapped: the loading's summary takes up to three lines.
    Label2 = CriaControle<TLabel>(this, this, "Label2", 8, 338, 358, 46);
    Label2->SetWordWrap(true);

    Carrega = CriaControle<TBitBtn>(this, this, "Carrega", 374, 360, 75, 25);
    Carrega->SetCaption("Carregar");
    Carrega->SetEnabled(false);
    Carrega->OnClick = [this](TObject* s) { CarregaClick(s); };
    Fechar = CriaControle<TBitBtn>(this, this, "Fechar", 457, 360, 75, 25);
    Fechar->SetCaption("Fechar");
    Fechar->Cancel = true;
    Fechar->OnClick = [this](TObject* s) { FecharClick(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TfrmCarregaFotos::FormShow(TObject* Sender) {
    // Under the main window's strip, which takes this window's width.
    SetTop(TopoSobAFaixa());
    SetLeft(Jan_Inicial->GetLeft());
    Jan_Inicial->SetWidth(GetWidth());
    Label2->SetCaption("");
}

void TfrmCarregaFotos::FormClose(TObject* Sender, TCloseAction& Action) {
    Jan_Inicial->SetWidth(frmCadastro->GetVisible() ? frmCadastro->GetWidth() : Screen->GetWidth());
}

void TfrmCarregaFotos::DiretorioChange(TObject* Sender) {
    namespace fs = std::filesystem;
    ListaDeFotos->GetItems()->Clear();

    // The folder's entries matching "*.jpg" (files and folders only), by name.
    std::vector<std::string> nomes;
    std::error_code erro;
    for (fs::directory_iterator it(Diretorio->GetText(), erro), fim; !erro && it != fim; it.increment(erro)) {
        const std::string nome = it->path().filename().string();
        if (!ExtensaoJpg(nome)) continue;
        std::error_code erroTipo;
        if (it->is_regular_file(erroTipo) || it->is_directory(erroTipo)) nomes.push_back(nome);
    }
    std::sort(nomes.begin(), nomes.end());
    Arquivos = nomes;
    for (const std::string& nome : nomes) AdicionaLinha(ListaDeFotos, {nome.substr(0, nome.find('.')), "", ""});

    TListItems* linhas = ListaDeFotos->GetItems();
    for (int i = 0; i < linhas->GetCount(); ++i) {
        TListItem* linha = linhas->GetItem(i);
        TStrings* colunas = linha->GetSubItems();
        if (AlunoDaFoto(Bases->Query, "MATRICULA, NOME, IF(FOTO IS NULL, \"Não\", \"Sim\") AS TEM_FOTO",
                        linha->GetCaption())) {
            const std::string temFoto = Bases->Query->FieldByName("TEM_FOTO")->GetAsString();
            colunas->Put(0, Bases->Query->FieldByName("NOME")->GetAsString());
            colunas->Put(1, temFoto);
            if (temFoto == "Sim") linha->SetImageIndex(ImagemTemFoto);
        } else {
            colunas->Put(0, "Não tem aluno relacionado");
        }
    }

    Label3->SetCaption(Format("Fotos encontradas na pasta (%d)", linhas->GetCount()));
    Carrega->SetEnabled(linhas->GetCount() > 0);
}

void TfrmCarregaFotos::CarregaClick(TObject* Sender) {
    FotosIgnoradas = FotosSemAluno = FotosCarregadas = FotosGrandes = FotosOutroNome = FotosEnormes =
        FotosRepetidas = FotosTravadas = FotosGif = 0;
    FotoIncerta.clear();
    try {
        CarregaFotos();
    } catch (const std::exception& e) {
        // Without the server the user is told so, beside what was stored
        // up to there; the same button loads the rest once it answers.
        if (!ConexaoPerdida(e)) throw;
        MostraResumo();
        if (FotoIncerta.empty()) {
            AvisaNaoGravado();
            return;
        }
        MessageDlg(Format("A foto do aluno \"%s\" pode ter sido gravada: a conexão com o servidor do banco de "
                          "dados caiu antes que ele respondesse.\r\nAs fotos seguintes não foram carregadas; carregue "
                          "de novo quando o servidor responder.",
                          TextoVisivel(FotoIncerta)),
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    }
}

void TfrmCarregaFotos::CarregaFotos() {
    TListItems* linhas = ListaDeFotos->GetItems();
    // The longest statement the server takes: a photo that does not fit in
    // one is left out (sent, it would make the server drop the connection
    // and stop the loading of the files after it).
    const int64_t limite = LimiteDoComando(Bases->BD);
    // The students stored so far, by their numbers as the records hold them.
    std::set<std::string> carregados;
    for (int i = 0; i < linhas->GetCount(); ++i) {
        TListItem* linha = linhas->GetItem(i);
        // The row shows the name up to its first dot as the registration
        // number: a file named more than that and ".jpg" is no photo of
        // that student under the folder's naming, and is told apart.
        const std::string nome = static_cast<size_t>(i) < Arquivos.size() ? Arquivos[i] : std::string();
        if (nome.size() != linha->GetCaption().size() + 4) {
            ++FotosOutroNome;
            continue;
        }
        const std::string caminho = Diretorio->GetText() + "/" + nome;
        // A file that is no picture (or no longer there) would show as
        // nothing: it is left out.
        if (!EhImagem(caminho)) {
            ++FotosIgnoradas;
            continue;
        }
        std::string foto;
        if (!LeAte(caminho, limite, foto) || !CabeNumComando(foto, limite)) {
            ++FotosGrandes;
            continue;
        }
        // A picture that cannot be read whole is no picture; one of a size
        // no photo has (a header claiming 16000 x 16000 pixels over
        // anything) would take gigabytes wherever the record is shown.
        const int64_t pixels = PixelsDaImagem(foto);
        if (pixels < 0) {
            ++FotosIgnoradas;
            continue;
        }
        if (pixels > MaxPixelsFoto) {
            ++FotosEnormes;
            continue;
        }
        // The ID card prints a photo held as JPEG or bitmap: a GIF (a ".jpg"
        // file holding one) was stored and shown in the windows, and its
        // student's card printed without the photo.
        if (foto.compare(0, 3, "GIF") == 0) {
            ++FotosGif;
            continue;
        }
        TDsQuery* aluno = Bases->Query;
        if (!AlunoDaFoto(aluno, "*", linha->GetCaption())) {
            // Nobody to store it for: the row does not show it as loaded.
            ++FotosSemAluno;
            continue;
        }
        // A student has one number and one photo: a second file of his (his
        // number or its extension in other capitals, or a blank after it)
        // would replace the photo stored unseen, the count telling both
        // loaded. The first file stored, in the list's order, stays; the
        // others are told apart.
        const std::string matricula = aluno->FieldByName("MATRICULA")->GetAsString();
        if (carregados.count(matricula) > 0) {
            ++FotosRepetidas;
            continue;
        }
        aluno->Edit();
        // The store was sent to the server (and may have been made there).
        bool enviada = false;
        try {
            aluno->FieldByName("FOTO")->SetAsString(foto);
            // A student's row another station holds locked (its record's
            // save under way) is waited for a few seconds only: the photo
            // is then not stored, the user told, and the next file loaded.
            if (!TransacaoComEsperaCurta(Bases->BD, TOperacao::Foto, [&] {
                    enviada = true;
                    aluno->Post();
                })) {
                aluno->Cancel();
                ++FotosTravadas;
                continue;
            }
        } catch (const std::exception& e) {
            aluno->Cancel();
            // A store whose answer the server never sent may have been made:
            // the photo found stored once the server answers is loaded; one
            // the server cannot be asked about yet is told as maybe stored.
            const TFotoGuardada guardada =
                enviada ? FotoGuardada(e, linha->GetCaption(), foto) : TFotoGuardada::Nao;
            if (guardada != TFotoGuardada::Sim) {
                if (guardada == TFotoGuardada::Talvez) FotoIncerta = linha->GetCaption();
                // What was stored up to here is told with the error.
                MostraResumo();
                throw;
            }
        }
        ++FotosCarregadas;
        carregados.insert(matricula);
        linha->SetImageIndex(ImagemTemFoto);
    }
    MostraResumo();
}

TfrmCarregaFotos::TFotoGuardada TfrmCarregaFotos::FotoGuardada(const std::exception& Erro,
                                                               const std::string& Matricula,
                                                               const std::string& Foto) {
    if (!DescartaConexaoPerdida(Bases->BD, Erro)) return TFotoGuardada::Nao;
    try {
        TDsQuery* aluno = Bases->Query;
        if (!AbreSQL(aluno, Format("SELECT FOTO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"%s\"",
                                   TextoSQL(Matricula))))
            return TFotoGuardada::Nao;
        TField* guardada = aluno->FieldByName("FOTO");
        const bool igual = !guardada->IsNull() && guardada->GetAsString() == Foto;
        aluno->Close();
        return igual ? TFotoGuardada::Sim : TFotoGuardada::Nao;
    } catch (const std::exception& e) {
        // The server does not answer yet: whether it stored the photo
        // before it went is not known.
        if (ConexaoPerdida(e)) return TFotoGuardada::Talvez;
        throw;
    }
}

void TfrmCarregaFotos::MostraResumo() {
    std::string resumo = Format("Fotos carregadas: %d.", FotosCarregadas);
    if (FotosSemAluno > 0)
        resumo += Format(" %d arquivo(s) não carregado(s): sem aluno relacionado.", FotosSemAluno);
    if (FotosIgnoradas > 0)
        resumo += Format(" %d arquivo(s) ignorado(s): não contêm uma imagem.", FotosIgnoradas);
    if (FotosOutroNome > 0)
        resumo += Format(" %d arquivo(s) não carregado(s): nome diferente de \"<matrícula>.jpg\".", FotosOutroNome);
    if (FotosGrandes > 0)
        resumo += Format(" %d arquivo(s) não carregado(s): maior(es) do que o servidor aceita.", FotosGrandes);
    if (FotosTravadas > 0)
        resumo += Format(" %d foto(s) não carregada(s): outro usuário estava gravando os dados do aluno.",
                         FotosTravadas);
    if (!FotoIncerta.empty())
        resumo += Format(" A foto do aluno \"%s\" pode ter sido gravada: a conexão caiu antes da resposta.",
                         TextoVisivel(FotoIncerta));
    if (FotosEnormes > 0)
        resumo += Format(" %d arquivo(s) não carregado(s): imagem com mais de %d megapixels.", FotosEnormes,
                         static_cast<int>(MaxPixelsFoto / 1'000'000));
    if (FotosRepetidas > 0)
        resumo += Format(" %d arquivo(s) não carregado(s): outra foto do mesmo aluno já foi carregada.",
                         FotosRepetidas);
    if (FotosGif > 0)
        resumo += Format(" %d arquivo(s) não carregado(s): imagem GIF, que a carteira de estudante não imprime "
                         "(salve a foto como JPEG).",
                         FotosGif);
    Label2->SetCaption(resumo);
}

void TfrmCarregaFotos::FecharClick(TObject* Sender) { Close(); }
