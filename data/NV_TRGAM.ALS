; Names that mean the same answer, for the trivia room (NV_TRGAM.MDF).
;
; One group a line, the names separated by "="; the first name is the one
; the others stand for. Letter case, points and blanks do not matter
; ("U.S.A." is "USA"). Add your own groups; the room reads this file when
; it starts. Lines that start with ";" are comments.

United States of America = United States = USA = US of A = America
United Kingdom = UK = U.K. = Great Britain and Northern Ireland
Soviet Union = USSR = Union of Soviet Socialist Republics
United Nations = UN
European Union = EU
United Arab Emirates = UAE
Democratic Republic of the Congo = DRC = DR Congo = Zaire
Czech Republic = Czechia
Netherlands = Holland
Myanmar = Burma
Eswatini = Swaziland
Sri Lanka = Ceylon
Ivory Coast = Cote d'Ivoire
East Timor = Timor-Leste
North Macedonia = Macedonia
Vatican City = Vatican = Holy See
New York City = NYC = New York
Los Angeles = LA
Washington DC = Washington D.C. = Washington District of Columbia
World War II = WW2 = WWII = Second World War
World War I = WW1 = WWI = First World War = Great War
Mount Everest = Everest
Leonardo da Vinci = da Vinci = Leonardo
John F Kennedy = JFK = John Fitzgerald Kennedy = John Kennedy
Franklin D Roosevelt = FDR = Franklin Delano Roosevelt = Franklin Roosevelt
Martin Luther King Jr = Martin Luther King = MLK
Deoxyribonucleic acid = DNA
Ribonucleic acid = RNA
Television = TV
Compact disc = CD
Carbon dioxide = CO2
Water = H2O
Personal computer = PC
Federal Bureau of Investigation = FBI
Central Intelligence Agency = CIA
National Aeronautics and Space Administration = NASA
North Atlantic Treaty Organization = NATO = North Atlantic Treaty Organisation
British Broadcasting Corporation = BBC
Kilogram = kg = kilo
Kilometre = km = kilometer
Centimetre = cm = centimeter
Millimetre = mm = millimeter
Metre = meter
Litre = liter
Grey = gray
Colour = color
Aeroplane = airplane
Okay = OK
Saint Petersburg = Petersburg = Leningrad = Petrograd
Mumbai = Bombay
Beijing = Peking
Kolkata = Calcutta
Chennai = Madras
Istanbul = Constantinople
Ho Chi Minh City = Saigon
