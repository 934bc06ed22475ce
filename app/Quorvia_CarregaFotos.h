// Photo loading: lists the JPEG files of a folder that are named after
// registration numbers and stores each one, whole, in its student's FOTO.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/Forms.h"
#include "gui/ImgList.h"
#include "gui/StdCtrls.h"

// The row image that marks a student with a photo.
inline constexpr int ImagemTemFoto = 1;

// The most pixels a stored photo may have (a 50-megapixel camera's): every
// window that shows the record decodes it whole, four bytes a pixel.
inline constexpr int64_t MaxPixelsFoto = 50'000'000;

class TfrmCarregaFotos : public TForm {
public:
    explicit TfrmCarregaFotos(TComponent* AOwner);

    TLabel* Label1;
    TDirectoryEdit* Diretorio;
    TLabel* Label3;
    TListView* ListaDeFotos;
    TProgressBar* ProgressBar1;
    TLabel* Label2;
    TBitBtn* Carrega;
    TBitBtn* Fechar;
    TImageList* ImageList1;

    void FormShow(TObject* Sender);
    // Gives the main window back its width.
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Lists the folder's "*.jpg" files with their students.
    void DiretorioChange(TObject* Sender);
    // Stores each listed file in its student's record.
    void CarregaClick(TObject* Sender);
    // The loading of CarregaClick, counted in the Fotos* figures; raises
    // what the server raised, after showing the summary when a store failed.
    void CarregaFotos();
    void FecharClick(TObject* Sender);

    // Files the last loading left out because they hold no picture.
    int FotosIgnoradas = 0;
    // Files the last loading did not store because no student has their number.
    int FotosSemAluno = 0;
    // Photos the last loading stored.
    int FotosCarregadas = 0;
    // Files the last loading did not store because the server takes no
    // statement that long (its max_allowed_packet).
    int FotosGrandes = 0;
    // Files the last loading did not store because their name is more than
    // the registration number their row shows and ".jpg" ("24C001.copia.jpg").
    int FotosOutroNome = 0;
    // Pictures the last loading did not store because they have more
    // pixels than a photo is let to have (MaxPixelsFoto).
    int FotosEnormes = 0;
    // Files the last loading did not store because it had stored another
    // file of the same student ("24c001.jpg" after "24C001.jpg").
    int FotosRepetidas = 0;
    // Photos the last loading did not store because another station held
    // their student's row locked past a short wait.
    int FotosTravadas = 0;
    // Files the last loading did not store because they hold a GIF picture,
    // which the ID card does not print.
    int FotosGif = 0;
    // The registration number whose photo's store lost its answer with the
    // server gone, so that it may have been stored; empty when none.
    std::string FotoIncerta;

private:
    // The listed files' names, one per row of the list, in its order.
    std::vector<std::string> Arquivos;
    // The summary of the last loading, under the list.
    void MostraResumo();
    // After Erro, the failed store of Foto for the student Matricula:
    // whether the server stored it with only its answer lost (Erro says the
    // connection went; the server is asked once it answers again), or,
    // while it does not answer, that this is not known.
    enum class TFotoGuardada { Sim, Nao, Talvez };
    TFotoGuardada FotoGuardada(const std::exception& Erro, const std::string& Matricula, const std::string& Foto);
};

extern TfrmCarregaFotos* frmCarregaFotos;
