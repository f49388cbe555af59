// The shipped name lists, one text per list, names separated by ";".
#include "modules/trivia/name_lists.h"

#include "modules/trivia/answer_pool.h"

namespace trivia {

namespace {

// Each entry is one long string: the compiler joins the quoted lines up to the comma. A quoted
// line that continues must therefore end in ";", or its last name fuses with the next line's first
// ("AustriaAzerbaijan"). In the same way, a lost comma between two lists would join "Macau" and
// "Kabul". Alternative spellings stand as names of their own, such as Aluminium and Aluminum or
// Kyiv and Kiev. A name may also be in two lists: Mercury is an element and a planet, Victoria a
// capital and a sovereign.
const char* const kLists[] = {
    // countries
    "Afghanistan;Albania;Algeria;Andorra;Angola;Antigua and Barbuda;Argentina;Armenia;Australia;Austria;"
    "Azerbaijan;Bahamas;Bahrain;Bangladesh;Barbados;Belarus;Belgium;Belize;Benin;Bhutan;Bolivia;"
    "Bosnia and Herzegovina;Botswana;Brazil;Brunei;Bulgaria;Burkina Faso;Burundi;Cambodia;Cameroon;Canada;"
    "Cape Verde;Central African Republic;Chad;Chile;China;Colombia;Comoros;Congo;Costa Rica;Croatia;Cuba;"
    "Cyprus;Czech Republic;Denmark;Djibouti;Dominica;Dominican Republic;East Timor;Ecuador;Egypt;"
    "El Salvador;Equatorial Guinea;Eritrea;Estonia;Eswatini;Ethiopia;Fiji;Finland;France;Gabon;Gambia;"
    "Georgia;Germany;Ghana;Greece;Grenada;Guatemala;Guinea;Guinea-Bissau;Guyana;Haiti;Honduras;Hungary;"
    "Iceland;India;Indonesia;Iran;Iraq;Ireland;Israel;Italy;Ivory Coast;Jamaica;Japan;Jordan;Kazakhstan;"
    "Kenya;Kiribati;Kosovo;Kuwait;Kyrgyzstan;Laos;Latvia;Lebanon;Lesotho;Liberia;Libya;Liechtenstein;"
    "Lithuania;Luxembourg;Madagascar;Malawi;Malaysia;Maldives;Mali;Malta;Marshall Islands;Mauritania;"
    "Mauritius;Mexico;Micronesia;Moldova;Monaco;Mongolia;Montenegro;Morocco;Mozambique;Myanmar;Namibia;"
    "Nauru;Nepal;Netherlands;New Zealand;Nicaragua;Niger;Nigeria;North Korea;North Macedonia;Norway;Oman;"
    "Pakistan;Palau;Palestine;Panama;Papua New Guinea;Paraguay;Peru;Philippines;Poland;Portugal;Qatar;"
    "Romania;Russia;Rwanda;Saint Kitts and Nevis;Saint Lucia;Saint Vincent and the Grenadines;Samoa;"
    "San Marino;Sao Tome and Principe;Saudi Arabia;Senegal;Serbia;Seychelles;Sierra Leone;Singapore;"
    "Slovakia;Slovenia;Solomon Islands;Somalia;South Africa;South Korea;South Sudan;Spain;Sri Lanka;Sudan;"
    "Suriname;Sweden;Switzerland;Syria;Taiwan;Tajikistan;Tanzania;Thailand;Togo;Tonga;Trinidad and Tobago;"
    "Tunisia;Turkey;Turkmenistan;Tuvalu;Uganda;Ukraine;United Arab Emirates;United Kingdom;United States;"
    "Uruguay;Uzbekistan;Vanuatu;Vatican City;Venezuela;Vietnam;Yemen;Zambia;Zimbabwe;"
    "England;Scotland;Wales;Northern Ireland;Greenland;Puerto Rico;Hong Kong;Macau",
    // capitals
    "Kabul;Tirana;Algiers;Luanda;Buenos Aires;Yerevan;Canberra;Vienna;Baku;Nassau;Manama;Dhaka;"
    "Bridgetown;Minsk;Brussels;Belmopan;Porto-Novo;Thimphu;La Paz;Sucre;Sarajevo;Gaborone;Brasilia;"
    "Bandar Seri Begawan;Sofia;Ouagadougou;Gitega;Phnom Penh;Yaounde;Ottawa;Praia;Bangui;N'Djamena;"
    "Santiago;Beijing;Bogota;Moroni;Brazzaville;Kinshasa;San Jose;Zagreb;Havana;Nicosia;Prague;"
    "Copenhagen;Roseau;Santo Domingo;Dili;Quito;Cairo;San Salvador;Malabo;Asmara;Tallinn;Mbabane;"
    "Addis Ababa;Suva;Helsinki;Paris;Libreville;Banjul;Tbilisi;Berlin;Accra;Athens;Guatemala City;"
    "Conakry;Bissau;Georgetown;Port-au-Prince;Tegucigalpa;Budapest;Reykjavik;New Delhi;Jakarta;Tehran;"
    "Baghdad;Dublin;Jerusalem;Rome;Yamoussoukro;Kingston;Tokyo;Amman;Astana;Nairobi;Tarawa;Pristina;"
    "Kuwait City;Bishkek;Vientiane;Riga;Beirut;Maseru;Monrovia;Tripoli;Vaduz;Vilnius;Antananarivo;"
    "Lilongwe;Kuala Lumpur;Male;Bamako;Valletta;Majuro;Nouakchott;Port Louis;Mexico City;Palikir;"
    "Chisinau;Ulaanbaatar;Podgorica;Rabat;Maputo;Naypyidaw;Windhoek;Kathmandu;Amsterdam;Wellington;"
    "Managua;Niamey;Abuja;Pyongyang;Skopje;Oslo;Muscat;Islamabad;Ngerulmud;Panama City;Port Moresby;"
    "Asuncion;Lima;Manila;Warsaw;Lisbon;Doha;Bucharest;Moscow;Kigali;Basseterre;Castries;Kingstown;Apia;"
    "Riyadh;Dakar;Belgrade;Victoria;Freetown;Bratislava;Ljubljana;Honiara;Mogadishu;Pretoria;Cape Town;"
    "Seoul;Juba;Madrid;Colombo;Khartoum;Paramaribo;Stockholm;Bern;Damascus;Taipei;Dushanbe;Dodoma;"
    "Bangkok;Lome;Nuku'alofa;Port of Spain;Tunis;Ankara;Ashgabat;Funafuti;Kampala;Kyiv;Kiev;Abu Dhabi;"
    "London;Washington;Montevideo;Tashkent;Port Vila;Caracas;Hanoi;Sanaa;Lusaka;Harare;Edinburgh;Cardiff;"
    "Belfast;Nuuk",
    // chemical elements
    "Hydrogen;Helium;Lithium;Beryllium;Boron;Carbon;Nitrogen;Oxygen;Fluorine;Neon;Sodium;Magnesium;"
    "Aluminium;Aluminum;Silicon;Phosphorus;Sulfur;Sulphur;Chlorine;Argon;Potassium;Calcium;Scandium;"
    "Titanium;Vanadium;Chromium;Manganese;Iron;Cobalt;Nickel;Copper;Zinc;Gallium;Germanium;Arsenic;"
    "Selenium;Bromine;Krypton;Rubidium;Strontium;Yttrium;Zirconium;Niobium;Molybdenum;Technetium;"
    "Ruthenium;Rhodium;Palladium;Silver;Cadmium;Indium;Tin;Antimony;Tellurium;Iodine;Xenon;Caesium;"
    "Cesium;Barium;Lanthanum;Cerium;Praseodymium;Neodymium;Promethium;Samarium;Europium;Gadolinium;"
    "Terbium;Dysprosium;Holmium;Erbium;Thulium;Ytterbium;Lutetium;Hafnium;Tantalum;Tungsten;Rhenium;"
    "Osmium;Iridium;Platinum;Gold;Mercury;Thallium;Lead;Bismuth;Polonium;Astatine;Radon;Francium;"
    "Radium;Actinium;Thorium;Protactinium;Uranium;Neptunium;Plutonium;Americium;Curium;Berkelium;"
    "Californium;Einsteinium;Fermium;Mendelevium;Nobelium;Lawrencium;Rutherfordium;Dubnium;Seaborgium;"
    "Bohrium;Hassium;Meitnerium;Darmstadtium;Roentgenium;Copernicium;Nihonium;Flerovium;Moscovium;"
    "Livermorium;Tennessine;Oganesson",
    // planets and dwarf planets
    "Mercury;Venus;Earth;Mars;Jupiter;Saturn;Uranus;Neptune;Pluto;Ceres;Eris",
    // sovereigns of England and Britain, France, and popes, with their numbers
    "William I;William II;William III;William IV;Henry I;Henry II;Henry III;Henry IV;Henry V;Henry VI;"
    "Henry VII;Henry VIII;Stephen;Richard I;Richard II;Richard III;John;Edward I;Edward II;Edward III;"
    "Edward IV;Edward V;Edward VI;Edward VII;Edward VIII;Mary I;Mary II;Elizabeth I;Elizabeth II;"
    "James I;James II;Charles I;Charles II;Charles III;Anne;George I;George II;George III;George IV;"
    "George V;George VI;Victoria;Louis XIII;Louis XIV;Louis XV;Louis XVI;Louis XVIII;Napoleon I;"
    "Napoleon III;John Paul I;John Paul II;Benedict XVI;Pius XII;John XXIII;Paul VI",
};

// Cuts the lists at each ";" without copying any text. The views point into the string literals,
// which last as long as the program, so they stay valid after this function returns. A view is not
// null-terminated: what follows its last character is the rest of the list, so it must be used
// with its size and not as a C string. Nothing is trimmed or sorted, and a name that stands in two
// lists appears twice in the result.
std::vector<std::string_view> split_lists() {
  std::vector<std::string_view> names;
  for (const char* list : kLists) {
    std::string_view all(list);
    size_t pos = 0;
    // With "Mercury;Venus" the first pass finds the separator at 7, takes characters 0 to 6 and
    // moves pos to 8. The second finds none, takes 8 to 12 and sets pos to 14, past the size of
    // 13, which ends the loop.
    while (pos <= all.size()) {
      size_t end = all.find(';', pos);
      // The last name of a list has no separator after it, so it runs to the end of the text.
      if (end == std::string_view::npos) end = all.size();
      // An empty piece, from a doubled ";" or one at the end of a list, is dropped here and never
      // becomes a name.
      if (end > pos) names.push_back(all.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  return names;
}

}  // namespace

// The split happens once, at the first call; later calls return the same vector. The reference
// stays good until the program's static objects are destroyed, so callers need no copy.
const std::vector<std::string_view>& shipped_names() {
  static const std::vector<std::string_view> names = split_lists();
  return names;
}

// Hands the names to the pool one by one in list order, each with the same aliases. Duplicates are
// not filtered out here: Mercury reaches add_answer twice, and a second call for the same pool
// passes the whole list again. The pool must not be null.
void add_shipped_names(AnswerPool* pool, const AnswerAliases* aliases) {
  for (std::string_view name : shipped_names()) pool->add_answer(name, aliases);
}

}  // namespace trivia
