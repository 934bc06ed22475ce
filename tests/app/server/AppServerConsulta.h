// Reading the database directly in the application's server tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/DB_uteis.h"
#include "app/Quorvia_Bases.h"
#include "components/DsDataset.h"
#include "gui/Graphics.h"
#include "gui/Jpeg.h"

// The first column of the first row of Sql on the data module's connection
// ("" when there is no row or the value is NULL).
inline std::string ValorSQL(const std::string& Sql) {
    auto query = std::make_unique<TDsQuery>(nullptr);
    query->SetConnection(Bases->BD);
    if (!AbreSQL(query.get(), Sql)) return "";
    return query->GetFields()->GetField(0)->GetAsString();
}

inline void ExecutaSQLTeste(const std::string& Sql) {
    auto query = std::make_unique<TDsQuery>(nullptr);
    query->SetConnection(Bases->BD);
    ExecutaSQL(query.get(), Sql);
}

// Stores a small teal JPEG (written into Pasta) as the photo of a student.
inline void GravaFotoDeTeste(const std::filesystem::path& Pasta, const std::string& Matricula) {
    TBitmap bitmap;
    bitmap.SetSize(30, 40);
    bitmap.GetCanvas()->GetBrush()->SetColor(clTeal);
    bitmap.GetCanvas()->FillRect(TRect{0, 0, 30, 40});
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    const std::filesystem::path foto = Pasta / "foto.jpg";
    jpeg.SaveToFile(foto.string());
    Bases->Query->Close();
    AbreSQL(Bases->Query, "SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"" + Matricula + "\"");
    Bases->Query->Edit();
    static_cast<TBlobField*>(Bases->Query->FieldByName("FOTO"))->LoadFromFile(foto.string());
    Bases->Query->Post();
}

// The text of a PDF file (pdftotext), page breaks as form feeds.
inline std::string TextoPdf(const std::filesystem::path& Pdf) {
    const std::string comando = "pdftotext -layout '" + Pdf.string() + "' -";
    std::unique_ptr<FILE, int (*)(FILE*)> saida(popen(comando.c_str(), "r"), pclose);
    std::string texto;
    char bloco[4096];
    while (std::size_t n = fread(bloco, 1, sizeof bloco, saida.get())) texto.append(bloco, n);
    return texto;
}
