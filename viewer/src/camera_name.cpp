#include "z8/view/camera_name.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace z8::view {
namespace {

// Makers as their Exif spells them (lowercased, the leading words), and as people say them.
struct Maker {
  std::string_view exif, said;
};
constexpr Maker kMakers[] = {
    {"apple", "Apple"},
    {"asus", "ASUS"},
    {"canon", "Canon"},
    {"casio", "Casio"},
    {"dji", "DJI"},
    {"eastman kodak", "Kodak"},
    {"fujifilm", "Fujifilm"},
    {"fuji photo film", "Fujifilm"},
    {"google", "Google"},
    {"gopro", "GoPro"},
    {"hasselblad", "Hasselblad"},
    {"honor", "Honor"},
    {"htc", "HTC"},
    {"huawei", "Huawei"},
    {"kodak", "Kodak"},
    {"konica minolta", "Konica Minolta"},
    {"leica", "Leica"},
    {"lg electronics", "LG"},
    {"lge", "LG"},
    {"microsoft", "Microsoft"},
    {"minolta", "Minolta"},
    {"motorola", "Motorola"},
    {"nikon", "Nikon"},
    {"nokia", "Nokia"},
    {"olympus", "Olympus"},
    {"om digital solutions", "OM System"},
    {"oneplus", "OnePlus"},
    {"oppo", "OPPO"},
    {"panasonic", "Panasonic"},
    {"pentax", "Pentax"},
    {"realme", "realme"},
    {"ricoh", "Ricoh"},
    {"samsung", "Samsung"},
    {"sigma", "Sigma"},
    {"sony", "Sony"},
    {"vivo", "vivo"},
    {"xiaomi", "Xiaomi"},
    {"zeiss", "Zeiss"},
    {"nothing", "Nothing"},
    {"zte", "ZTE"},
};

// Devices people name instead of their maker: (maker, model's first word, said).
struct Device {
  std::string_view maker, model, said;
};
constexpr Device kDevices[] = {
    {"Apple", "iphone", "iPhone"},
    {"Apple", "ipad", "iPad"},
    {"Google", "pixel", "Pixel"},
};

// Words people leave out of a maker's name.
constexpr std::string_view kCompanyWords[] = {"ag",  "co", "company", "corp", "corporation", "gmbh", "imaging",
                                              "inc", "kk", "limited", "llc",  "ltd",         "plc"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }

// The text's words: runs of printable ASCII, anything else (controls, spaces, bytes of other
// scripts) between them. At most a few words are kept, and each at most kMakerNameCap + 1 long:
// enough to tell a name too long from one that fits.
std::vector<std::string> wordsOf(const std::string& text) {
  constexpr size_t kMostWords = 8;
  std::vector<std::string> words;
  std::string word;
  auto end = [&] {
    if (!word.empty() && words.size() < kMostWords) words.push_back(word);
    word.clear();
  };
  for (const char c : text) {
    if (c > ' ' && c < 0x7F) {
      if (word.size() <= kMakerNameCap) word += c;
    } else {
      end();
    }
  }
  end();
  return words;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), lower);
  return text;
}

// "Corp.", "CO.,LTD." and the like: every part between commas and full stops a company word.
bool companyWord(const std::string& word) {
  bool any = false;
  std::string part;
  for (size_t i = 0; i <= word.size(); ++i) {
    if (i < word.size() && word[i] != ',' && word[i] != '.') {
      part += lower(word[i]);
      continue;
    }
    if (!part.empty() && std::find(std::begin(kCompanyWords), std::end(kCompanyWords), part) == std::end(kCompanyWords))
      return false;
    any |= !part.empty();
    part.clear();
  }
  return any;
}

// The maker's name with the company words and the punctuation between them gone, each word
// spelled as people write it: SHOUTED words longer than an acronym and all-lowercase words
// capitalised, mixed case kept.
std::string plainMaker(const std::vector<std::string>& words) {
  std::string name;
  for (std::string word : words) {
    if (companyWord(word)) {
      if (!name.empty()) break;  // the name ends where the company's words begin
      continue;
    }
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.pop_back();
    if (word.empty()) continue;
    const std::string key = lowered(word);
    const bool allUpper = std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool allLower = std::none_of(word.begin(), word.end(), upper);
    if (allUpper && word.size() > 3)
      word = word.substr(0, 1) + key.substr(1);
    else if (allLower)
      word[0] = char(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 'a' + 'A' : word[0]);
    // Whole words only; a first word longer than any name is noise, not a name.
    if (name.size() + (name.empty() ? 0 : 1) + word.size() > kMakerNameCap) break;
    if (!name.empty()) name += ' ';
    name += word;
  }
  return name;
}

}  // namespace

std::string photoName(const encode::ExifCamera& camera) {
  const std::vector<std::string> makeWords = wordsOf(camera.make);
  if (makeWords.empty()) return {};
  std::string joined;
  for (const std::string& w : makeWords) {
    if (!joined.empty()) joined += ' ';
    joined += lowered(w);
  }
  std::string maker;
  for (const Maker& m : kMakers)
    if (joined == m.exif || joined.rfind(std::string(m.exif) + " ", 0) == 0) {
      maker = m.said;
      break;
    }
  if (maker.empty()) maker = plainMaker(makeWords);
  if (maker.empty()) return {};
  const std::vector<std::string> modelWords = wordsOf(camera.model);
  if (!modelWords.empty()) {
    const std::string first = lowered(modelWords.front());
    for (const Device& d : kDevices)
      if (maker == d.maker && first.rfind(d.model, 0) == 0) return std::string(d.said).append(" photo");
  }
  return maker.append(" photo");
}

}  // namespace z8::view
