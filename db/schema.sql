-- The quorvdb schema: the tables the academic records application reads and
-- writes, and the function getGrade of the database `matricula`.
-- Loading this file creates both databases when they are missing and creates
-- every table of the application afresh: rows already in these tables are lost.
-- Text values are written between double quotes by the application, so the
-- server must not run with ANSI_QUOTES.

CREATE DATABASE IF NOT EXISTS quorvdb CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE IF NOT EXISTS matricula CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE quorvdb;

DROP TABLE IF EXISTS CAD_ALUNOS, NOTAS, GRADE_CURRICULAR, INF_GRADE, CAD_CURSO, CAD_DISCIPLINAS, CRA,
    TBL_STATUS, OBS_EQUIVALENCIA, TBL_INSTITUICOES, TBL_MUNICIPIOS, TBL_NACIONALIDADE, TBL_UF, INF_VEST,
    INF_ESTAGIO, INF_STATUS, INF_TRANCAMENTO, DISC_VS_PROF;

-- One row per student; MATRICULA: two-digit year, course character, three-digit sequence.
CREATE TABLE CAD_ALUNOS (
    MATRICULA     VARCHAR(6)   NOT NULL,
    NOME          VARCHAR(80),
    RG            VARCHAR(20),
    RG_UF         CHAR(2),
    CPF           VARCHAR(14),
    DATA_NASC     DATE,
    SEXO          CHAR(1),
    EST_CIVIL     CHAR(1),
    TRABALHA      CHAR(1),
    RENDA_FAM     CHAR(1),
    TEM_FILHOS    VARCHAR(3),
    QTD_FILHOS    INT,
    NOME_MAE      VARCHAR(80),
    NOME_PAI      VARCHAR(80),
    UF            CHAR(2),
    NATURALIDADE  VARCHAR(60),
    NACIONALIDADE VARCHAR(40),
    FOTO          LONGBLOB,
    ENDERECO      VARCHAR(80),
    END_NUMERO    VARCHAR(10),
    END_COMPL     VARCHAR(40),
    END_CIDADE    VARCHAR(60),
    END_BAIRRO    VARCHAR(40),
    END_UF        CHAR(2),
    END_CEP       VARCHAR(9),
    END_TEL       VARCHAR(20),
    END_EMAIL     VARCHAR(80),
    REPUBLICA     CHAR(1)      DEFAULT 'N',
    REP_END       VARCHAR(80),
    REP_NUM       VARCHAR(10),
    REP_COMP      VARCHAR(40),
    REP_BAIRRO    VARCHAR(40),
    REP_CEP       VARCHAR(9),
    REP_TEL       VARCHAR(20),
    COL_NOME      VARCHAR(80),
    COL_CIDADE    VARCHAR(60),
    COL_UF        CHAR(2),
    COL_CONCL     VARCHAR(4),
    VEST_NINS     VARCHAR(12),
    VEST_PONTOS   DECIMAL(7,2),
    VEST_DATA     DATE,
    VEST_LOCAL    VARCHAR(60),
    VEST_CLASS    INT,
    STATUS        CHAR(1),
    CURSO         VARCHAR(4),
    GRADE         VARCHAR(10),
    INSTITUICAO   VARCHAR(10),
    OBS           TEXT,
    -- The initial enrolment date; a transfer-in registration keeps it as typed (dd/mm/yyyy).
    ANO_MATRICULA VARCHAR(10),
    DT_CONCLU     DATE,
    DT_COLACAO    DATE,
    DT_EMISSDIP   DATE,
    ESTAGIOU      CHAR(1)      DEFAULT 'N',
    PRIMARY KEY (MATRICULA),
    KEY CAD_ALUNOS_NOME (NOME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Transcript rows: one per subject attempt. Grades are reals so that the
-- averages computed from them keep every digit.
CREATE TABLE NOTAS (
    ITEM      INT          NOT NULL AUTO_INCREMENT,
    MATRICULA VARCHAR(6)   NOT NULL,
    COD_DISC  VARCHAR(10)  NOT NULL,
    SEMESTRE  CHAR(1),
    ANO       VARCHAR(4),
    TURMA     VARCHAR(10),
    STATUS    CHAR(1),
    NOTA      DOUBLE,
    NOTA2     DOUBLE,
    PERC_FREQ DECIMAL(5,2),
    PERIODO   VARCHAR(5),
    CONCEITO  VARCHAR(2),
    COD_EQV   VARCHAR(10),
    PRIMARY KEY (ITEM),
    KEY NOTAS_MATRICULA (MATRICULA, COD_DISC),
    KEY NOTAS_TURMA (ANO, SEMESTRE, COD_DISC, TURMA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Curricula: PERIODO 20 is the internship, 22 an optional subject; TIPO "O" optional.
CREATE TABLE GRADE_CURRICULAR (
    COD_GRADE VARCHAR(10)  NOT NULL,
    COD_DISC  VARCHAR(10)  NOT NULL,
    CH        INT,
    CR        INT,
    PRE_REQ   VARCHAR(255),
    PERIODO   INT,
    TIPO      CHAR(1),
    PRIMARY KEY (COD_GRADE, COD_DISC)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE INF_GRADE (
    COD_GRADE VARCHAR(10)  NOT NULL,
    CURSO     VARCHAR(4)   NOT NULL,
    CRT       INT,
    PRIMARY KEY (COD_GRADE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE CAD_CURSO (
    COD_CURSO VARCHAR(4)   NOT NULL,
    NOM_CURSO VARCHAR(80)  NOT NULL,
    TITULO    VARCHAR(40),
    PRIMARY KEY (COD_CURSO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE CAD_DISCIPLINAS (
    ITEM    INT          NOT NULL AUTO_INCREMENT,
    CODIGO  VARCHAR(10),
    NOME    VARCHAR(80),
    APELIDO VARCHAR(30),
    CH      INT,
    CR      INT,
    PRIMARY KEY (ITEM),
    UNIQUE KEY CAD_DISCIPLINAS_CODIGO (CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The computed figures, one row per student.
CREATE TABLE CRA (
    MATRICULA   VARCHAR(6)  NOT NULL,
    CRA         DOUBLE      DEFAULT 0,
    MEDIA       DOUBLE      DEFAULT 0,
    REPROVACOES INT         DEFAULT 0,
    CH_CURSADA  INT         DEFAULT 0,
    CR_CURSADOS INT         DEFAULT 0,
    TOTCH_EQV   INT         DEFAULT 0,
    OPT_CR      INT         DEFAULT 0,
    CR_CURSANDO INT         DEFAULT 0,
    CH_CURSANDO INT         DEFAULT 0,
    CR_FALTANTE INT         DEFAULT 0,
    PRIMARY KEY (MATRICULA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE TBL_STATUS (
    CODIGO      CHAR(1)     NOT NULL,
    SIGNIFICADO VARCHAR(40) NOT NULL,
    PRIMARY KEY (CODIGO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Subjects taken elsewhere that an equivalence code of the transcript refers to.
CREATE TABLE OBS_EQUIVALENCIA (
    ITEM        INT          NOT NULL AUTO_INCREMENT,
    MATRICULA   VARCHAR(6)   NOT NULL,
    COD_EQV     VARCHAR(10),
    SEQ_EQUIV   VARCHAR(10),
    OBS         VARCHAR(255),
    ANO         VARCHAR(4),
    NOTA        DECIMAL(4,1),
    CONCEITO    VARCHAR(2),
    CH          INT,
    EQV_CR      INT,
    INSTITUICAO VARCHAR(10),
    PRIMARY KEY (ITEM),
    KEY OBS_EQUIVALENCIA_MATRICULA (MATRICULA, COD_EQV)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE TBL_INSTITUICOES (
    ITEM INT          NOT NULL AUTO_INCREMENT,
    NOME VARCHAR(100) NOT NULL,
    PRIMARY KEY (ITEM)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE TBL_MUNICIPIOS (
    MUNICIPIO VARCHAR(60) NOT NULL,
    UF        CHAR(2),
    PRIMARY KEY (MUNICIPIO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE TBL_NACIONALIDADE (
    NACIONALIDADE VARCHAR(40) NOT NULL,
    PRIMARY KEY (NACIONALIDADE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE TBL_UF (
    SIGLA  CHAR(2)     NOT NULL,
    UF_EXT VARCHAR(40) NOT NULL,
    PRIMARY KEY (SIGLA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Entrance-exam scores by test.
CREATE TABLE INF_VEST (
    ITEM      INT          NOT NULL AUTO_INCREMENT,
    MATRICULA VARCHAR(6)   NOT NULL,
    PROVA     VARCHAR(40),
    PONTOS    DECIMAL(7,2),
    PRIMARY KEY (ITEM),
    KEY INF_VEST_MATRICULA (MATRICULA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- STATUS: M Matriculado, S Sem matricula, D Dispensado, E Encerrado;
-- TIPO: C Curricular, I Iniciação Científica, E Equiv. Profissional.
CREATE TABLE INF_ESTAGIO (
    ITEM       INT          NOT NULL AUTO_INCREMENT,
    MATRICULA  VARCHAR(6)   NOT NULL,
    INICIO     DATE,
    FIM        DATE,
    EMPRESA    VARCHAR(80),
    CH         INT,
    NOTA       DECIMAL(4,1),
    STATUS     CHAR(1),
    TIPO       CHAR(1),
    ORIENTADOR VARCHAR(80),
    OBSERVACAO TEXT,
    PRIMARY KEY (ITEM),
    KEY INF_ESTAGIO_MATRICULA (MATRICULA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The student's current semester and year.
CREATE TABLE INF_STATUS (
    MATRICULA VARCHAR(6) NOT NULL,
    SEMESTRE  CHAR(1),
    ANO       VARCHAR(4),
    PRIMARY KEY (MATRICULA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Enrolment locks; STATUS: A Ativo, R Reaberto, V Vencido.
CREATE TABLE INF_TRANCAMENTO (
    ITEM       INT         NOT NULL AUTO_INCREMENT,
    MATRICULA  VARCHAR(6)  NOT NULL,
    SEMESTRE   CHAR(1),
    ANO        VARCHAR(4),
    PERIODOS   INT,
    STATUS     CHAR(1),
    TRANCOU_EM DATE,
    ANO_ABER   VARCHAR(4),
    SEM_ABER   CHAR(1),
    REABRIU_EM DATE,
    PRIMARY KEY (ITEM),
    KEY INF_TRANCAMENTO_MATRICULA (MATRICULA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Classes offered in a semester with their places.
CREATE TABLE DISC_VS_PROF (
    ANO       VARCHAR(4)  NOT NULL,
    SEMESTRE  CHAR(1)     NOT NULL,
    COD_DISC  VARCHAR(10) NOT NULL,
    TURMA     VARCHAR(10) NOT NULL,
    VG_MAX    INT,
    PROFESSOR VARCHAR(80),
    PRIMARY KEY (ANO, SEMESTRE, COD_DISC, TURMA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The curriculum code of a registration number.
DROP FUNCTION IF EXISTS matricula.getGrade;
CREATE FUNCTION matricula.getGrade(NumMatricula VARCHAR(6)) RETURNS VARCHAR(10)
    READS SQL DATA
    RETURN (SELECT GRADE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = NumMatricula LIMIT 1);
