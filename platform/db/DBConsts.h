// The record-set framework's own messages. They are Portuguese, like every
// message of the platform layer; the "%s"/"%d" directives are Format's.
#pragma once

// Field access and editing
inline constexpr const char* SFieldReadOnly = "Campo '%s' não pode ser modificado";
inline constexpr const char* SNotEditing = "O arquivo não está em modo de edição ou inserção";
// Format fills the directives by position: the field, then the expected type, then the actual one.
// A reworded text has to keep that order.
inline constexpr const char* SFieldTypeMismatch =
    "Campo '%s' não é do tipo esperado, esperando: %s atual: %s";
inline constexpr const char* SFieldSizeMismatch =
    "Tamanho sem combinação para campo '%s', esperando: %d atual: %d";
inline constexpr const char* SFieldNotFound = "Campo '%s' não encontrado";
inline constexpr const char* SFieldAccessError = "Não é possível acessar o campo '%s' como tipo %s";
// The limits are "%s", so callers pass numbers already made text: CheckedInteger gives IntToStr of
// the value, the field's name, then the two limits. A value such as 3000000000 can thus be shown
// although it fits no Integer.
inline constexpr const char* SFieldRangeError =
    "%s não é um valor válido para o campo '%s'. O intervalo permitido é de %s até %s";
// The refused value comes before the field's name here, the reverse of SFieldAccessError;
// TBooleanField::SetAsString passes them in this order.
inline constexpr const char* SFieldValueError = "'%s' não é um valor válido para o campo '%s'";
inline constexpr const char* SFieldNoDataSet = "Campo '%s' não tem conjunto de dados";
inline constexpr const char* SFieldUnknownType = "Campo '%s' é de um tipo desconhecido";
inline constexpr const char* SFieldZeroCharacter = "Campo '%s' não pode conter o caractere zero";
// The "%d" is the field's size in characters, not bytes: "ação" counts 4 although it takes 6 bytes
// in UTF-8.
inline constexpr const char* SFieldTextTooLong =
    "Texto longo demais para o campo '%s'. O tamanho máximo é de %d caracteres";

// Dataset states
inline constexpr const char* SDataSetReadOnly =
    "Não é possível modificar um conjunto de dados somente leitura";
inline constexpr const char* SDataSetClosed =
    "Não é possível realizar esta operação em um conjunto de dados fechado";
inline constexpr const char* SDataSetOpen =
    "Não é possível realizar esta operação em um conjunto de dados aberto";
inline constexpr const char* SDataSetEmpty =
    "Não é possível realizar esta operação em um conjunto de dados vazio";
inline constexpr const char* SRecordNotFound = "Registro não encontrado";
inline constexpr const char* SRecordChanged = "Registro alterado por outro usuário";
inline constexpr const char* SOperationAborted = "Operação cancelada";

// Links and parameters
inline constexpr const char* SCircularDataLink = "Ligações de dados circulares não são permitidas";
inline constexpr const char* SParameterNotFound = "Parâmetro '%s' não encontrado";

// Providers
inline constexpr const char* SProviderNotSupported = "Operação não suportada pelo provedor";

// Texts of boolean fields
inline constexpr const char* STextTrue = "Verdadeiro";
// Also input, not only display: TBooleanField::SetAsString accepts this word or its first byte
// alone, so "F" reads as false. It tries the true words first, so a text starting with "V" or "T"
// would make its single letter read as true.
inline constexpr const char* STextFalse = "Falso";
