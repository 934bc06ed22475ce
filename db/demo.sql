-- A small demo data set for quorvdb: two courses with their curricula, a
-- subject catalogue with prerequisites, twelve students with transcripts,
-- entrance exams, internships, locks and statuses. Load it after schema.sql.
-- The rows of the semester under way take the current year and semester, so
-- vacancies, subject locks and the current-semester totals have data to show.
USE quorvdb;

SET @ano = CAST(YEAR(CURDATE()) AS CHAR);
SET @sem = IF(MONTH(CURDATE()) <= 6, '1', '2');

INSERT INTO TBL_STATUS (CODIGO, SIGNIFICADO) VALUES
    ('A', 'Cursando'), ('C', 'Trancou Matrícula'), ('F', 'Concluiu Curso'), ('D', 'Desligado'),
    ('X', 'Cancelou Matrícula'), ('B', 'Abandonou Curso'), ('N', 'Novo Vestibular'),
    ('I', 'Transferência Interna'), ('T', 'Foi Transferido');

INSERT INTO TBL_UF (SIGLA, UF_EXT) VALUES
    ('AC', 'Acre'), ('AL', 'Alagoas'), ('AP', 'Amapá'), ('AM', 'Amazonas'), ('BA', 'Bahia'),
    ('CE', 'Ceará'), ('DF', 'Distrito Federal'), ('ES', 'Espírito Santo'), ('GO', 'Goiás'),
    ('MA', 'Maranhão'), ('MT', 'Mato Grosso'), ('MS', 'Mato Grosso do Sul'), ('MG', 'Minas Gerais'),
    ('PA', 'Pará'), ('PB', 'Paraíba'), ('PR', 'Paraná'), ('PE', 'Pernambuco'), ('PI', 'Piauí'),
    ('RJ', 'Rio de Janeiro'), ('RN', 'Rio Grande do Norte'), ('RS', 'Rio Grande do Sul'),
    ('RO', 'Rondônia'), ('RR', 'Roraima'), ('SC', 'Santa Catarina'), ('SP', 'São Paulo'),
    ('SE', 'Sergipe'), ('TO', 'Tocantins');

INSERT INTO TBL_MUNICIPIOS (MUNICIPIO, UF) VALUES
    ('BELO HORIZONTE', 'MG'), ('CONTAGEM', 'MG'), ('CORVALE', 'MG'), ('JUIZ DE FORA', 'MG'),
    ('MARIANA', 'MG'), ('OURO PRETO', 'MG'), ('RIO DE JANEIRO', 'RJ'), ('SÃO PAULO', 'SP'),
    ('VITÓRIA', 'ES'), ('SALVADOR', 'BA');

INSERT INTO TBL_NACIONALIDADE (NACIONALIDADE) VALUES
    ('Brasileira'), ('Argentina'), ('Boliviana'), ('Paraguaia'), ('Portuguesa');

INSERT INTO TBL_INSTITUICOES (NOME) VALUES
    ('Universidade Federal de Minas Gerais'), ('Universidade Federal de Juiz de Fora'),
    ('Centro Universitário de Belo Horizonte'), ('Universidade de São Paulo');

INSERT INTO CAD_CURSO (COD_CURSO, NOM_CURSO, TITULO) VALUES
    ('C', 'Ciência da Computação', 'Bacharel'),
    ('M', 'Matemática', 'Licenciado');

INSERT INTO INF_GRADE (COD_GRADE, CURSO, CRT) VALUES
    ('CC2019', 'C', 80),
    ('MAT2018', 'M', 40);

INSERT INTO CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES
    ('MAT101', 'Cálculo Diferencial e Integral I', 'Cálculo I', 60, 4),
    ('DCC101', 'Introdução à Programação', 'Int. Programação', 60, 4),
    ('FIS101', 'Física I', 'Física I', 60, 4),
    ('MAT102', 'Cálculo Diferencial e Integral II', 'Cálculo II', 60, 4),
    ('DCC102', 'Estruturas de Dados', 'Estr. Dados', 60, 4),
    ('MAT110', 'Álgebra Linear', 'Álgebra Linear', 60, 4),
    ('DCC201', 'Projeto e Análise de Algoritmos', 'Algoritmos', 60, 4),
    ('DCC202', 'Banco de Dados', 'Banco de Dados', 60, 4),
    ('EST201', 'Probabilidade e Estatística', 'Probabilidade', 60, 4),
    ('DCC301', 'Engenharia de Software', 'Eng. Software', 60, 4),
    ('DCC302', 'Redes de Computadores', 'Redes', 60, 4),
    ('DCC303', 'Compiladores', 'Compiladores', 60, 4),
    ('EST900', 'Estágio Supervisionado', 'Estágio', 300, 0),
    ('DCC401', 'Computação Gráfica', 'Comp. Gráfica', 60, 4),
    ('DCC402', 'Inteligência Artificial', 'IA', 60, 4),
    ('LET101', 'Inglês Instrumental', 'Inglês', 30, 2),
    ('MAT201', 'Análise Real', 'Análise', 60, 4),
    ('MAT202', 'Equações Diferenciais Ordinárias', 'EDO', 60, 4),
    ('MAT203', 'Geometria Analítica', 'Geometria', 60, 4);

-- PRE_REQ: empty, "(NNN CR)" for a credit threshold, or quoted codes for an IN list.
INSERT INTO GRADE_CURRICULAR (COD_GRADE, COD_DISC, CH, CR, PRE_REQ, PERIODO, TIPO) VALUES
    ('CC2019', 'MAT101', 60, 4, '', 1, 'C'),
    ('CC2019', 'DCC101', 60, 4, '', 1, 'C'),
    ('CC2019', 'FIS101', 60, 4, '', 1, 'C'),
    ('CC2019', 'MAT102', 60, 4, '"MAT101"', 2, 'C'),
    ('CC2019', 'DCC102', 60, 4, '"DCC101"', 2, 'C'),
    ('CC2019', 'MAT110', 60, 4, '', 2, 'C'),
    ('CC2019', 'DCC201', 60, 4, '"DCC102", "MAT110"', 3, 'C'),
    ('CC2019', 'DCC202', 60, 4, '"DCC102"', 3, 'C'),
    ('CC2019', 'EST201', 60, 4, '"MAT102"', 3, 'C'),
    ('CC2019', 'DCC301', 60, 4, '(024 CR)', 4, 'C'),
    ('CC2019', 'DCC302', 60, 4, '"DCC201"', 4, 'C'),
    ('CC2019', 'DCC303', 60, 4, '"DCC201", "DCC102"', 4, 'C'),
    ('CC2019', 'EST900', 300, 0, '(040 CR)', 20, 'C'),
    ('CC2019', 'DCC401', 60, 4, '"DCC102"', 22, 'O'),
    ('CC2019', 'DCC402', 60, 4, '"DCC201"', 22, 'O'),
    ('CC2019', 'LET101', 30, 2, '', 22, 'O'),
    ('MAT2018', 'MAT101', 60, 4, '', 1, 'C'),
    ('MAT2018', 'MAT203', 60, 4, '', 1, 'C'),
    ('MAT2018', 'DCC101', 60, 4, '', 1, 'C'),
    ('MAT2018', 'MAT102', 60, 4, '"MAT101"', 2, 'C'),
    ('MAT2018', 'MAT110', 60, 4, '"MAT203"', 2, 'C'),
    ('MAT2018', 'EST201', 60, 4, '"MAT102"', 3, 'C'),
    ('MAT2018', 'MAT201', 60, 4, '"MAT102"', 3, 'C'),
    ('MAT2018', 'MAT202', 60, 4, '"MAT102", "MAT110"', 4, 'C'),
    ('MAT2018', 'LET101', 30, 2, '', 22, 'O');

INSERT INTO CAD_ALUNOS (MATRICULA, NOME, RG, RG_UF, CPF, DATA_NASC, SEXO, EST_CIVIL, TRABALHA, RENDA_FAM,
        TEM_FILHOS, QTD_FILHOS, NOME_MAE, NOME_PAI, UF, NATURALIDADE, NACIONALIDADE, ENDERECO, END_NUMERO,
        END_COMPL, END_CIDADE, END_BAIRRO, END_UF, END_CEP, END_TEL, END_EMAIL, REPUBLICA, REP_END, REP_NUM,
        REP_BAIRRO, REP_CEP, REP_TEL, COL_NOME, COL_CIDADE, COL_UF, COL_CONCL, VEST_NINS, VEST_PONTOS,
        VEST_DATA, VEST_LOCAL, VEST_CLASS, STATUS, CURSO, GRADE, INSTITUICAO, OBS, ANO_MATRICULA, ESTAGIOU) VALUES
    ('23C001', 'ANA BEATRIZ SOUZA', 'MG-12.345.678', 'MG', '123.456.789-01', '2004-03-15', 'F', 'S', 'N', '2',
        'Não', 0, 'MARIA APARECIDA SOUZA', 'JOSÉ CARLOS SOUZA', 'MG', 'BELO HORIZONTE', 'Brasileira',
        'RUA DOS INCONFIDENTES', '120', 'APTO 301', 'BELO HORIZONTE', 'FUNCIONÁRIOS', 'MG', '30140-120',
        '(31) 3222-1100', 'ana.souza@exemplo.com.br', 'S', 'RUA DIREITA', '45', 'CENTRO', '35400-000',
        '(31) 3551-2000', 'COLÉGIO ESTADUAL CENTRAL', 'BELO HORIZONTE', 'MG', '2022', '2023001', 712.50,
        '2022-12-04', 'BELO HORIZONTE', 12, 'A', 'C', 'CC2019', NULL, NULL, '2023-02-27', 'N'),
    ('23C002', 'BRUNO HENRIQUE ALVES', 'MG-23.456.789', 'MG', '234.567.890-12', '2003-07-22', 'M', 'S', 'S', '3',
        'Não', 0, 'LÚCIA HELENA ALVES', 'ROBERTO ALVES', 'MG', 'CONTAGEM', 'Brasileira',
        'AVENIDA JOÃO CÉSAR DE OLIVEIRA', '1500', NULL, 'CONTAGEM', 'ELDORADO', 'MG', '32310-000',
        '(31) 3391-4400', 'bruno.alves@exemplo.com.br', 'N', NULL, NULL, NULL, NULL, NULL,
        'ESCOLA ESTADUAL DE CONTAGEM', 'CONTAGEM', 'MG', '2021', '2023017', 655.00, '2022-12-04',
        'BELO HORIZONTE', 31, 'A', 'C', 'CC2019', NULL, NULL, '2023-02-27', 'N'),
    ('23C003', 'CARLA MENDES DA SILVA', 'MG-34.567.890', 'MG', '345.678.901-23', '2004-11-02', 'F', 'S', 'N', '1',
        'Não', 0, 'SÔNIA MENDES', 'PAULO DA SILVA', 'MG', 'OURO PRETO', 'Brasileira',
        'RUA SÃO JOSÉ', '12', NULL, 'OURO PRETO', 'CENTRO', 'MG', '35400-000', '(31) 3551-3030',
        'carla.mendes@exemplo.com.br', 'S', 'RUA PARANÁ', '88', 'BAUXITA', '35400-000', '(31) 3552-0101',
        'COLÉGIO ARQUIDIOCESANO', 'OURO PRETO', 'MG', '2022', '2023025', 640.25, '2022-12-04', 'OURO PRETO',
        40, 'C', 'C', 'CC2019', NULL, 'Trancou por motivo de saúde.', '2023-02-27', 'N'),
    ('23C004', 'DIEGO FERREIRA LIMA', 'RJ-45.678.901', 'RJ', '456.789.012-34', '2002-01-30', 'M', 'C', 'S', '4',
        'Sim', 1, 'ROSÂNGELA FERREIRA', 'ANTÔNIO LIMA', 'RJ', 'RIO DE JANEIRO', 'Brasileira',
        'RUA VOLUNTÁRIOS DA PÁTRIA', '300', 'CASA 2', 'RIO DE JANEIRO', 'BOTAFOGO', 'RJ', '22270-000',
        '(21) 2537-0000', 'diego.lima@exemplo.com.br', 'N', NULL, NULL, NULL, NULL, NULL,
        'COLÉGIO PEDRO II', 'RIO DE JANEIRO', 'RJ', '2020', '2023002', 701.75, '2022-12-04', 'RIO DE JANEIRO',
        15, 'F', 'C', 'CC2019', NULL, NULL, '2023-02-27', 'S'),
    ('23C005', 'ÉRICA PEREIRA ROCHA', 'MG-56.789.012', 'MG', '567.890.123-45', '2004-05-09', 'F', 'S', 'N', '2',
        'Não', 0, 'VERA LÚCIA PEREIRA', 'MARCOS ROCHA', 'MG', 'MARIANA', 'Brasileira',
        'RUA DOM SILVÉRIO', '77', NULL, 'MARIANA', 'CENTRO', 'MG', '35420-000', '(31) 3557-1212',
        'erica.rocha@exemplo.com.br', 'S', 'RUA DO PILAR', '10', 'PILAR', '35400-000', NULL,
        'ESCOLA ESTADUAL DE MARIANA', 'MARIANA', 'MG', '2022', '2023030', 630.00, '2022-12-04', 'MARIANA',
        45, 'A', 'C', 'CC2019', NULL, NULL, '2023-02-27', 'N'),
    ('24C001', 'FELIPE ARAÚJO COSTA', 'SP-67.890.123', 'SP', '678.901.234-56', '2003-09-12', 'M', 'S', 'S', '5',
        'Não', 0, 'CLÁUDIA ARAÚJO', 'FERNANDO COSTA', 'SP', 'SÃO PAULO', 'Brasileira',
        'RUA AUGUSTA', '2000', 'APTO 12', 'SÃO PAULO', 'CONSOLAÇÃO', 'SP', '01304-000', '(11) 3060-0000',
        'felipe.costa@exemplo.com.br', 'S', 'RUA CONSELHEIRO QUINTILIANO', '5', 'CENTRO', '35400-000', NULL,
        'COLÉGIO BANDEIRANTES', 'SÃO PAULO', 'SP', '2021', '2024008', 688.40, '2023-12-03', 'BELO HORIZONTE',
        20, 'A', 'C', 'CC2019', '4', 'Transferido da USP com aproveitamento de estudos.', '2024-02-26', 'N'),
    ('24C002', 'GABRIELA NUNES', 'MG-78.901.234', 'MG', '789.012.345-67', '2005-02-18', 'F', 'S', 'N', '1',
        'Não', 0, 'ELIANE NUNES', NULL, 'MG', 'JUIZ DE FORA', 'Brasileira',
        'AVENIDA RIO BRANCO', '3100', NULL, 'JUIZ DE FORA', 'SÃO MATEUS', 'MG', '36025-000', NULL,
        'gabriela.nunes@exemplo.com.br', 'N', NULL, NULL, NULL, NULL, NULL,
        'COLÉGIO DOS JESUÍTAS', 'JUIZ DE FORA', 'MG', '2023', '2024033', 610.00, '2023-12-03', 'JUIZ DE FORA',
        52, 'D', 'C', 'CC2019', NULL, 'Desligada por abandono.', '2024-02-26', 'N'),
    ('24C003', 'HUGO MARTINS RIBEIRO', 'MG-89.012.345', 'MG', '890.123.456-78', '2005-06-25', 'M', 'S', 'N', '3',
        'Não', 0, 'PATRÍCIA MARTINS', 'RICARDO RIBEIRO', 'MG', 'BELO HORIZONTE', 'Brasileira',
        'RUA DA BAHIA', '900', NULL, 'BELO HORIZONTE', 'LOURDES', 'MG', '30160-011', '(31) 3213-4545',
        'hugo.ribeiro@exemplo.com.br', 'N', NULL, NULL, NULL, NULL, NULL,
        'COLÉGIO LOYOLA', 'BELO HORIZONTE', 'MG', '2023', '2024011', 670.10, '2023-12-03', 'BELO HORIZONTE',
        25, 'A', 'C', 'CC2019', NULL, NULL, '2024-02-26', 'N'),
    ('24C004', 'ÍSIS CARVALHO', 'ES-90.123.456', 'ES', '901.234.567-89', '2005-10-03', 'F', 'S', 'N', '4',
        'Não', 0, 'RENATA CARVALHO', 'EDUARDO CARVALHO', 'ES', 'VITÓRIA', 'Brasileira',
        'AVENIDA NOSSA SENHORA DA PENHA', '550', 'APTO 804', 'VITÓRIA', 'PRAIA DO CANTO', 'ES', '29055-130',
        '(27) 3225-0000', 'isis.carvalho@exemplo.com.br', 'S', 'RUA SÃO FRANCISCO', '33', 'CENTRO',
        '35400-000', NULL, 'CENTRO EDUCACIONAL LEONARDO DA VINCI', 'VITÓRIA', 'ES', '2023', '2024019', 662.00,
        '2023-12-03', 'VITÓRIA', 28, 'A', 'C', 'CC2019', NULL, NULL, '2024-02-26', 'N'),
    ('24M001', 'JOÃO PEDRO SANTOS', 'MG-01.234.567', 'MG', '012.345.678-90', '2004-12-11', 'M', 'S', 'S', '2',
        'Não', 0, 'ADRIANA SANTOS', 'PEDRO SANTOS', 'MG', 'CORVALE', 'Brasileira',
        'RUA DAS FLORES', '15', NULL, 'CORVALE', 'CENTRO', 'MG', '35400-500', '(31) 3559-0000',
        'joao.santos@exemplo.com.br', 'N', NULL, NULL, NULL, NULL, NULL,
        'ESCOLA ESTADUAL DE CORVALE', 'CORVALE', 'MG', '2023', '2024101', 598.00, '2023-12-03', 'OURO PRETO',
        8, 'A', 'M', 'MAT2018', NULL, NULL, '2024-02-26', 'N'),
    ('24M002', 'LARISSA GOMES', 'MG-11.222.333', 'MG', '111.222.333-44', '2005-04-07', 'F', 'S', 'N', '2',
        'Não', 0, 'MÁRCIA GOMES', 'SÉRGIO GOMES', 'MG', 'MARIANA', 'Brasileira',
        'RUA FREI DURÃO', '60', NULL, 'MARIANA', 'CENTRO', 'MG', '35420-000', NULL,
        'larissa.gomes@exemplo.com.br', 'N', NULL, NULL, NULL, NULL, NULL,
        'ESCOLA ESTADUAL DE MARIANA', 'MARIANA', 'MG', '2023', '2024107', 575.50, '2023-12-03', 'MARIANA',
        14, 'A', 'M', 'MAT2018', NULL, NULL, '2024-02-26', 'N'),
    ('24M003', 'MARCOS VINÍCIUS DIAS', 'BA-22.333.444', 'BA', '222.333.444-55', '2003-08-19', 'M', 'S', 'S', '1',
        'Não', 0, 'JOANA DIAS', NULL, 'BA', 'SALVADOR', 'Brasileira',
        'RUA CHILE', '21', NULL, 'SALVADOR', 'CENTRO', 'BA', '40020-000', NULL,
        'marcos.dias@exemplo.com.br', 'N', NULL, NULL, NULL, NULL, NULL,
        'COLÉGIO ESTADUAL DA BAHIA', 'SALVADOR', 'BA', '2022', '2024112', 560.00, '2023-12-03', 'SALVADOR',
        19, 'B', 'M', 'MAT2018', NULL, NULL, '2024-02-26', 'N');

-- Transcripts: MATRICULA, subject, semester, year, class, result, grade, second grade, attendance, term.
INSERT INTO NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, NOTA, NOTA2, PERC_FREQ, PERIODO) VALUES
    ('23C001', 'MAT101', '1', '2023', 'A', 'A', 8.5, NULL, 92.00, 'N'),
    ('23C001', 'DCC101', '1', '2023', 'A', 'A', 9.0, NULL, 100.00, 'N'),
    ('23C001', 'FIS101', '1', '2023', 'B', 'A', 7.0, NULL, 85.50, 'N'),
    ('23C001', 'MAT102', '2', '2023', 'A', 'A', 7.5, NULL, 90.00, 'N'),
    ('23C001', 'DCC102', '2', '2023', 'A', 'A', 8.0, NULL, 95.00, 'N'),
    ('23C001', 'MAT110', '2', '2023', 'A', 'A', 6.5, NULL, 80.00, 'N'),
    ('23C001', 'DCC201', '1', '2024', 'A', 'A', 8.0, NULL, 88.00, 'N'),
    ('23C001', 'DCC202', '1', '2024', 'A', 'A', 9.5, NULL, 100.00, 'N'),
    ('23C001', 'EST201', '1', '2024', 'A', 'A', 7.0, NULL, 75.00, 'N'),
    ('23C001', 'LET101', '2', '2024', 'A', 'A', 9.0, NULL, 100.00, 'N'),
    ('23C002', 'MAT101', '1', '2023', 'A', 'A', 6.0, NULL, 78.00, 'N'),
    ('23C002', 'DCC101', '1', '2023', 'A', 'A', 7.5, NULL, 90.00, 'N'),
    ('23C002', 'FIS101', '1', '2023', 'A', 'R', 4.0, NULL, 80.00, 'N'),
    ('23C002', 'MAT102', '2', '2023', 'A', 'R', 3.5, NULL, 75.00, 'N'),
    ('23C002', 'DCC102', '2', '2023', 'A', 'A', 7.0, NULL, 85.00, 'N'),
    ('23C002', 'FIS101', '1', '2024', 'A', 'A', 6.0, NULL, 82.00, 'N'),
    ('23C002', 'MAT102', '1', '2024', 'B', 'A', 5.0, 6.5, 76.00, 'N'),
    ('23C002', 'MAT110', '2', '2024', 'A', 'F', 2.0, NULL, 40.00, 'N'),
    ('23C002', 'MAT110', '1', '2025', 'A', 'A', 7.0, NULL, 88.00, 'C_Ver'),
    ('23C003', 'MAT101', '1', '2023', 'A', 'A', 7.0, NULL, 90.00, 'N'),
    ('23C003', 'DCC101', '1', '2023', 'A', 'A', 8.0, NULL, 95.00, 'N'),
    ('23C003', 'FIS101', '1', '2023', 'B', 'A', 6.0, NULL, 80.00, 'N'),
    ('23C003', 'MAT102', '2', '2023', 'A', 'A', 6.5, NULL, 85.00, 'N'),
    ('23C003', 'DCC102', '2', '2025', 'A', 'T', NULL, NULL, NULL, 'N'),
    ('23C004', 'MAT101', '1', '2023', 'A', 'A', 9.0, NULL, 100.00, 'N'),
    ('23C004', 'DCC101', '1', '2023', 'A', 'A', 9.5, NULL, 100.00, 'N'),
    ('23C004', 'FIS101', '1', '2023', 'A', 'A', 8.0, NULL, 95.00, 'N'),
    ('23C004', 'MAT102', '2', '2023', 'A', 'A', 8.5, NULL, 100.00, 'N'),
    ('23C004', 'DCC102', '2', '2023', 'A', 'A', 9.0, NULL, 100.00, 'N'),
    ('23C004', 'MAT110', '2', '2023', 'A', 'A', 8.0, NULL, 92.00, 'N'),
    ('23C004', 'DCC201', '1', '2024', 'A', 'A', 8.5, NULL, 96.00, 'N'),
    ('23C004', 'DCC202', '1', '2024', 'A', 'A', 9.0, NULL, 100.00, 'N'),
    ('23C004', 'EST201', '1', '2024', 'A', 'D', NULL, NULL, NULL, 'N'),
    ('23C004', 'DCC301', '2', '2024', 'A', 'A', 8.0, NULL, 90.00, 'N'),
    ('23C004', 'DCC302', '2', '2024', 'A', 'A', 7.5, NULL, 88.00, 'N'),
    ('23C004', 'DCC303', '2', '2024', 'A', 'A', 8.0, NULL, 92.00, 'N'),
    ('23C004', 'DCC401', '1', '2025', 'A', 'A', 9.0, NULL, 100.00, 'N'),
    ('23C004', 'DCC402', '1', '2025', 'A', 'A', 8.5, NULL, 95.00, 'N'),
    ('23C004', 'EST900', '2', '2025', 'A', 'A', 9.0, NULL, 100.00, 'N'),
    ('23C005', 'MAT101', '1', '2023', 'A', 'A', 7.0, NULL, 88.00, 'N'),
    ('23C005', 'DCC101', '1', '2023', 'A', 'A', 8.0, NULL, 92.00, 'N'),
    ('23C005', 'FIS101', '1', '2023', 'A', 'A', 6.5, NULL, 80.00, 'N'),
    ('23C005', 'MAT102', '2', '2023', 'B', 'A', 7.0, NULL, 85.00, 'N'),
    ('23C005', 'DCC102', '2', '2023', 'A', 'A', 7.5, NULL, 90.00, 'N'),
    ('23C005', 'MAT110', '2', '2023', 'A', 'A', 6.0, NULL, 77.00, 'N'),
    ('23C005', 'DCC201', '1', '2024', 'A', 'R', 4.5, NULL, 80.00, 'N'),
    ('23C005', 'DCC202', '1', '2024', 'A', 'A', 8.0, NULL, 90.00, 'N'),
    ('23C005', 'DCC201', '2', '2024', 'A', 'A', 7.0, NULL, 86.00, 'N'),
    ('24C001', 'DCC101', '1', '2024', 'A', 'A', 8.0, NULL, 94.00, 'N'),
    ('24C001', 'FIS101', '1', '2024', 'A', 'A', 7.5, NULL, 90.00, 'N'),
    ('24C001', 'DCC102', '2', '2024', 'A', 'A', 8.5, NULL, 96.00, 'N'),
    ('24C001', 'MAT110', '2', '2024', 'A', 'A', 7.0, NULL, 90.00, 'N'),
    ('24C002', 'MAT101', '1', '2024', 'A', 'R', 2.5, NULL, 45.00, 'N'),
    ('24C002', 'DCC101', '1', '2024', 'A', 'F', 1.0, NULL, 30.00, 'N'),
    ('24C003', 'MAT101', '1', '2024', 'A', 'A', 7.5, NULL, 90.00, 'N'),
    ('24C003', 'DCC101', '1', '2024', 'A', 'A', 8.0, NULL, 95.00, 'N'),
    ('24C003', 'FIS101', '1', '2024', 'A', 'A', 6.0, NULL, 80.00, 'N'),
    ('24C003', 'MAT102', '2', '2024', 'A', 'T', NULL, NULL, NULL, 'N'),
    ('24C003', 'DCC102', '1', '2025', 'A', 'A', 7.0, NULL, 88.00, 'N'),
    ('24C003', 'MAT102', '1', '2025', 'A', 'A', 6.0, NULL, 80.00, 'N'),
    ('24C004', 'MAT101', '1', '2024', 'A', 'A', 9.5, NULL, 100.00, 'N'),
    ('24C004', 'DCC101', '1', '2024', 'A', 'A', 10.0, NULL, 100.00, 'N'),
    ('24C004', 'FIS101', '1', '2024', 'A', 'A', 8.5, NULL, 95.00, 'N'),
    ('24C004', 'MAT102', '2', '2024', 'A', 'A', 9.0, NULL, 100.00, 'N'),
    ('24C004', 'DCC102', '2', '2024', 'A', 'A', 9.5, NULL, 100.00, 'N'),
    ('24C004', 'MAT110', '2', '2024', 'A', 'A', 8.0, NULL, 96.00, 'N'),
    ('24M001', 'MAT101', '1', '2024', 'A', 'A', 8.0, NULL, 95.00, 'N'),
    ('24M001', 'MAT203', '1', '2024', 'A', 'A', 7.5, NULL, 90.00, 'N'),
    ('24M001', 'DCC101', '1', '2024', 'A', 'A', 6.5, NULL, 85.00, 'N'),
    ('24M001', 'MAT102', '2', '2024', 'A', 'A', 7.0, NULL, 88.00, 'N'),
    ('24M001', 'MAT110', '2', '2024', 'A', 'A', 8.0, NULL, 92.00, 'N'),
    ('24M002', 'MAT101', '1', '2024', 'A', 'A', 6.0, NULL, 80.00, 'N'),
    ('24M002', 'MAT203', '1', '2024', 'A', 'F', 3.0, NULL, 50.00, 'N'),
    ('24M002', 'DCC101', '1', '2024', 'A', 'A', 7.0, NULL, 85.00, 'N'),
    ('24M002', 'MAT203', '2', '2024', 'A', 'A', 6.5, NULL, 82.00, 'N'),
    ('24M003', 'MAT101', '1', '2024', 'A', 'R', 3.0, NULL, 60.00, 'N'),
    ('24M003', 'MAT203', '1', '2024', 'A', 'J', NULL, NULL, NULL, 'N');

-- Equivalences of the student who transferred in.
INSERT INTO NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, NOTA, PERC_FREQ, PERIODO, COD_EQV) VALUES
    ('24C001', 'MAT101', '0', '', '', 'E', 8.0, NULL, 'N', 'EQ1'),
    ('24C001', 'MAT102', '0', '', '', 'P', 7.0, NULL, 'N', 'EQ2');

INSERT INTO OBS_EQUIVALENCIA (MATRICULA, COD_EQV, SEQ_EQUIV, OBS, ANO, NOTA, CONCEITO, CH, EQV_CR, INSTITUICAO) VALUES
    ('24C001', 'EQ1', 'EQ1', 'Cálculo I (MAC0111) cursada na USP', '2023', 8.0, 'B', 60, 4, '4'),
    ('24C001', 'EQ2', 'EQ2', 'Cálculo II (MAC0121) cursada na USP', '2023', 7.0, 'C', 60, 4, '4');

-- The semester under way.
INSERT INTO NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, PERIODO) VALUES
    ('23C001', 'DCC301', @sem, @ano, 'A', 'C', 'N'),
    ('23C001', 'DCC302', @sem, @ano, 'A', 'C', 'N'),
    ('23C001', 'DCC402', @sem, @ano, 'A', 'C', 'N'),
    ('23C002', 'DCC201', @sem, @ano, 'A', 'C', 'N'),
    ('23C002', 'EST201', @sem, @ano, 'A', 'C', 'N'),
    ('23C005', 'DCC302', @sem, @ano, 'A', 'C', 'N'),
    ('23C005', 'DCC303', @sem, @ano, 'A', 'C', 'N'),
    ('23C005', 'EST201', @sem, @ano, 'A', 'C', 'N'),
    ('24C001', 'DCC201', @sem, @ano, 'A', 'C', 'N'),
    ('24C001', 'DCC202', @sem, @ano, 'A', 'C', 'N'),
    ('24C003', 'MAT110', @sem, @ano, 'A', 'C', 'N'),
    ('24C003', 'DCC201', @sem, @ano, 'A', 'C', 'N'),
    ('24C004', 'DCC201', @sem, @ano, 'A', 'C', 'N'),
    ('24C004', 'DCC202', @sem, @ano, 'A', 'C', 'N'),
    ('24C004', 'EST201', @sem, @ano, 'A', 'C', 'N'),
    ('24M001', 'EST201', @sem, @ano, 'A', 'C', 'N'),
    ('24M001', 'MAT201', @sem, @ano, 'A', 'C', 'N'),
    ('24M002', 'MAT102', @sem, @ano, 'A', 'C', 'N'),
    ('24M002', 'MAT110', @sem, @ano, 'A', 'C', 'N');

-- Classes offered this semester; DCC302 A is full.
INSERT INTO DISC_VS_PROF (ANO, SEMESTRE, COD_DISC, TURMA, VG_MAX, PROFESSOR) VALUES
    (@ano, @sem, 'DCC201', 'A', 30, 'PROF. RAQUEL MOREIRA'),
    (@ano, @sem, 'DCC202', 'A', 25, 'PROF. OTÁVIO PRADO'),
    (@ano, @sem, 'DCC301', 'A', 30, 'PROF. LUIZ FERNANDO REIS'),
    (@ano, @sem, 'DCC302', 'A', 2, 'PROF. CRISTINA BARBOSA'),
    (@ano, @sem, 'DCC303', 'A', 20, 'PROF. LUIZ FERNANDO REIS'),
    (@ano, @sem, 'DCC402', 'A', 15, 'PROF. RAQUEL MOREIRA'),
    (@ano, @sem, 'EST201', 'A', 40, 'PROF. HELENA TAVARES'),
    (@ano, @sem, 'MAT102', 'A', 40, 'PROF. JORGE ANDRADE'),
    (@ano, @sem, 'MAT110', 'A', 40, 'PROF. JORGE ANDRADE'),
    (@ano, @sem, 'MAT201', 'A', 20, 'PROF. BEATRIZ FONSECA');

INSERT INTO INF_STATUS (MATRICULA, SEMESTRE, ANO) VALUES
    ('23C001', @sem, @ano), ('23C002', @sem, @ano), ('23C003', '2', '2025'), ('23C004', '2', '2025'),
    ('23C005', @sem, @ano), ('24C001', @sem, @ano), ('24C002', '1', '2024'), ('24C003', @sem, @ano),
    ('24C004', @sem, @ano), ('24M001', @sem, @ano), ('24M002', @sem, @ano), ('24M003', '1', '2024');

INSERT INTO INF_VEST (MATRICULA, PROVA, PONTOS) VALUES
    ('23C001', 'Matemática', 92.00), ('23C001', 'Português', 81.50), ('23C001', 'Física', 77.00),
    ('23C002', 'Matemática', 70.00), ('23C002', 'Português', 66.00),
    ('23C004', 'Matemática', 95.50), ('23C004', 'Português', 88.00),
    ('24C003', 'Matemática', 84.00), ('24C003', 'Português', 79.50),
    ('24M001', 'Matemática', 80.00), ('24M001', 'Português', 70.50);

INSERT INTO INF_ESTAGIO (MATRICULA, INICIO, FIM, EMPRESA, CH, NOTA, STATUS, TIPO, ORIENTADOR, OBSERVACAO) VALUES
    ('23C004', '2025-03-03', '2025-06-30', 'MINERAÇÃO SERRA AZUL LTDA', 180, 9.0, 'E', 'C',
        'ENG. CARLOS VIEIRA', 'Desenvolvimento de sistema de controle de frota.'),
    ('23C004', '2025-08-04', '2025-10-31', 'PREFEITURA MUNICIPAL DE CORVALE', 120, 8.5, 'E', 'C',
        'ANA PAULA TEIXEIRA', 'Apoio à informatização da secretaria de educação.'),
    ('23C001', CONCAT(@ano, '-08-01'), NULL, 'LABORATÓRIO DE COMPUTAÇÃO CIENTÍFICA', 150, NULL, 'M', 'I',
        'PROF. RAQUEL MOREIRA', 'Iniciação científica em otimização.');

INSERT INTO INF_TRANCAMENTO (MATRICULA, SEMESTRE, ANO, PERIODOS, STATUS, TRANCOU_EM, ANO_ABER, SEM_ABER, REABRIU_EM) VALUES
    ('23C003', '2', '2025', 2, 'A', '2025-08-12', NULL, NULL, NULL),
    ('24C003', '2', '2024', 1, 'R', '2024-08-20', '2025', '1', '2025-02-24');
