/*
 * Works out from a parsed document how its primary picture is put together, without decoding
 * pixels. planPicture builds a Planner, whose ItemIndex gathers types, properties and extents by
 * item id. The Planner then resolves layout, geometry, colour and alpha in that order, since the
 * later steps read what layout stored in the plan. The first step that fails records a problem and
 * an item id and ends the run, and describePlanProblem puts that result into words. A finished
 * plan holds views of the coded data, so the span's bytes must outlive it.
 */
#include "z8/hif/picture_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "z8/bytes.h"
#include "z8/hif/av1.h"
#include "z8/hif/codes.h"
#include "z8/hif/hevc.h"
#include "z8/hif/payload.h"

namespace z8::hif {
namespace {

using namespace code;

// The document's items, property slots and extents by item id, each built in one pass: a grid may
// have 65,536 tiles, and a walk of every association or extent per tile would take minutes.
class ItemIndex {
 public:
  // The index keeps a reference to the document and pointers into its extents, so the document
  // must stay alive and unchanged while the index is in use.
  ItemIndex(const Document& doc, ByteSpan span) : doc_(doc), span_(span) {
    for (const auto& item : doc.items) types_.emplace(item.itemId, item.itemType);  // the first wins

    // Distinct slots per item in order of first association, as propertyIndicesOf lists them.
    struct Entry {
      uint32_t itemId, slot;
      size_t order;
      bool essential;
    };
    std::vector<Entry> entries;
    entries.reserve(doc.associations.size());
    for (size_t i = 0; i < doc.associations.size(); ++i) {
      const auto& a = doc.associations[i];
      // Slot 0 and slots past the table are dropped here, which is why property() and single() can
      // index doc_.properties without a check.
      if (a.propertyIndex == 0 || a.propertyIndex >= doc.properties.size()) continue;
      entries.push_back({a.itemId, a.propertyIndex, i, a.essential != 0});
    }
    auto bySlot = [](const Entry& a, const Entry& b) {
      return std::tie(a.itemId, a.slot, a.order) < std::tie(b.itemId, b.slot, b.order);
    };
    // Sorting by slot brings repeats together with the earliest association first. If item 1 lists
    // slots 5, 3 and then 5 again as essential, the order becomes 3, 5, 5. The backward loop
    // carries the essential flag to the first 5, unique drops the second, and the next sort by
    // order restores 5, 3.
    std::sort(entries.begin(), entries.end(), bySlot);
    // A slot is essential to the item when any of its associations says so.
    for (size_t i = entries.size(); i-- > 1;)
      if (entries[i].itemId == entries[i - 1].itemId && entries[i].slot == entries[i - 1].slot)
        entries[i - 1].essential = entries[i - 1].essential || entries[i].essential;
    auto sameSlot = [](const Entry& a, const Entry& b) { return a.itemId == b.itemId && a.slot == b.slot; };
    // The flags must be merged before this, because unique keeps only the first entry of each run
    // and an essential mark on a later one would be lost.
    entries.erase(std::unique(entries.begin(), entries.end(), sameSlot), entries.end());
    // The order of first association has to come back, since geometry applies transforms in the
    // order slotsOf lists them.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.itemId, a.order) < std::tie(b.itemId, b.order); });
    for (const auto& e : entries) {
      slots_[e.itemId].push_back(e.slot);
      if (e.essential) essential_.emplace(e.itemId, e.slot);
    }

    for (const auto& e : doc.extents) extents_[e.itemId].push_back(&e);
  }

  // 0 stands for an item that is not described; run and the input checks rely on it matching no
  // supported type.
  uint32_t typeOf(uint32_t itemId) const {
    auto found = types_.find(itemId);
    return found == types_.end() ? 0 : found->second;
  }

  const std::vector<uint32_t>& slotsOf(uint32_t itemId) const {
    // A shared empty vector lets the function return a reference even for an item without
    // properties.
    static const std::vector<uint32_t> none;
    auto found = slots_.find(itemId);
    return found == slots_.end() ? none : found->second;
  }

  const Property& property(uint32_t slot) const { return doc_.properties[slot]; }
  bool essential(uint32_t itemId, uint32_t slot) const { return essential_.count({itemId, slot}) != 0; }

  // As findSingleProperty answers.
  PropertyLookup single(uint32_t itemId, uint32_t type) const {
    PropertyLookup found;
    for (uint32_t slot : slotsOf(itemId)) {
      const Property& p = doc_.properties[slot];
      if (p.type != type) continue;
      // A second property of the same type is an error, not a choice between the two, and so is an
      // empty one or one that runs outside the file.
      if (found.status == PropertyLookup::Status::present || p.length == 0 || !fitsIn(span_.length, p.offset, p.length))
        return {PropertyLookup::Status::error, nullptr, 0};
      found = {PropertyLookup::Status::present, span_.data + p.offset, p.length};
    }
    return found;
  }

  // As itemExtentsInPlace answers.
  std::optional<std::vector<std::span<const uint8_t>>> payloadOf(uint32_t itemId, uint64_t cap) const {
    // An item without extents has no entry here and gives nullopt, so the loops below have at
    // least one extent to work on.
    auto found = extents_.find(itemId);
    if (span_.data == nullptr || itemId == 0 || found == extents_.end()) return std::nullopt;
    uint64_t total = 0;
    for (const ItemExtent* e : found->second) {
      // Lengths are added up before the vector is reserved, and total stays at or below cap, so
      // the subtraction cannot wrap.
      if (e->extentLength == 0 || e->extentLength > cap - total) return std::nullopt;
      total += e->extentLength;
    }
    std::vector<std::span<const uint8_t>> pieces;
    pieces.reserve(found->second.size());
    for (const ItemExtent* e : found->second) {
      auto start = resolveExtent(doc_, *e, span_.length);
      if (!start || !fitsIn(span_.length, start->offset, e->extentLength)) return std::nullopt;
      pieces.push_back({span_.data + start->offset, size_t(e->extentLength)});
    }
    return pieces;
  }

  ByteSpan span() const { return span_; }
  const Document& document() const { return doc_; }

 private:
  const Document& doc_;
  ByteSpan span_;
  std::unordered_map<uint32_t, uint32_t> types_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> slots_;
  std::unordered_map<uint32_t, std::vector<const ItemExtent*>> extents_;
  std::set<std::pair<uint32_t, uint32_t>> essential_;
};

bool isCodedItem(uint32_t type) { return isHevcItem(type) || type == kAv01; }
bool isTransform(uint32_t type) { return type == kClap || type == kIrot || type == kImir; }

// What this reader knows of an item's properties; an essential property outside this list means
// the item may not be shown without it.
bool isKnownProperty(uint32_t type) {
  for (uint32_t known : {kHvcC, kAv1C, kIspe, kColr, kPixi, kIrot, kImir, kClap, kAuxC, kMdcv, fourcc("clli")})
    if (type == known) return true;
  return false;
}

// The sides are bounded before they are multiplied, so the product of two accepted sides stays
// within 64 bits.
bool withinPicture(uint64_t width, uint64_t height) {
  return width != 0 && height != 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// Holds the state of one planning run: the problem found, the running count of decoded pixels and
// the HEVC configurations already read. It is meant for a single run, because run moves result_
// out and the pixel count is not reset.
class Planner {
 public:
  Planner(const Document& doc, ByteSpan span) : index_(doc, span) {}

  PlanResult run() {
    const Document& doc = index_.document();
    const uint32_t primary = doc.primaryItemId;
    const uint32_t type = index_.typeOf(primary);
    PicturePlan plan;
    if (type == 0) {
      fail(PlanProblem::primaryUndescribed, primary);
    } else if (!isCodedItem(type) && type != kGrid && type != kIovl) {
      // The chain of && below stops at the first false, so the problem in result_ is the one that
      // ended the run. The plan is moved into the result only when all the steps succeed.
      fail(PlanProblem::primaryType, primary, type);
    } else if (layout(primary, true, plan.image) && geometry(primary, plan) && colour(plan) && alpha(primary, plan)) {
      plan.pixi = pixelInformation(plan.image);
      result_.plan = std::move(plan);
    }
    return std::move(result_);
  }

 private:
  // Returns false whatever it records, so that a step can report a problem and stop in one
  // statement.
  bool fail(PlanProblem problem, uint32_t itemId, uint32_t itemType = 0) {
    result_.problem = problem;
    result_.itemId = itemId;
    result_.itemType = itemType;
    return false;
  }

  // An absent property and an erroneous one both give false, so a duplicated hvcC is reported as
  // missingConfig just like one that is not there.
  bool contentOf(const PropertyLookup& lookup, ByteSpan& content) const {
    if (lookup.status != PropertyLookup::Status::present) return false;
    content = {lookup.data, lookup.length};
    return true;
  }

  // Essential properties this reader does not know; and, where the item is an input of something
  // else, geometry of its own, which the master's transforms would not account for.
  bool itemProperties(uint32_t itemId, bool ownGeometry) {
    // ownGeometry is true only for the primary item. Tiles, overlay inputs and the alpha image
    // pass false, so a rotation on one of them is refused even when it is not marked essential.
    // Unknown properties that are not essential are passed over.
    for (uint32_t slot : index_.slotsOf(itemId)) {
      const uint32_t type = index_.property(slot).type;
      if (!ownGeometry && isTransform(type)) return fail(PlanProblem::inputTransform, itemId);
      if (!isKnownProperty(type) && index_.essential(itemId, slot))
        return fail(PlanProblem::essentialProperty, itemId, type);
    }
    return true;
  }

  bool codedInput(uint32_t itemId, bool ownGeometry, CodedInput& input) {
    const uint32_t type = index_.typeOf(itemId);
    // Inputs have to be coded images, so a grid whose input is another grid ends here and layout
    // never nests.
    if (!isCodedItem(type)) return fail(PlanProblem::inputType, itemId, type);
    if (!itemProperties(itemId, ownGeometry)) return false;
    input.itemId = itemId;
    input.codec = type == kAv01 ? Codec::av1 : Codec::hevc;

    ByteSpan config;
    if (!contentOf(index_.single(itemId, input.codec == Codec::av1 ? kAv1C : kHvcC), config))
      return fail(PlanProblem::missingConfig, itemId);
    input.config = config;
    if (input.codec == Codec::av1) {
      auto av1 = parseAv1Config(config);
      if (!av1) return fail(PlanProblem::badConfig, itemId);
      input.bitDepth = av1->bitDepth;
      input.chromaFormatIdc = av1->chromaFormatIdc();
    } else {
      // Tiles share one hvcC as a rule; each distinct one is read once.
      auto known = hevcConfigs_.find(config.data);
      // The key is the address of the hvcC bytes, which is the same for items associated with the
      // same property slot. A configuration that could not be read is stored as nullopt, so it is
      // not parsed again either.
      if (known == hevcConfigs_.end()) {
        HevcConfig hevc;
        bool read = parseHevcConfig(config.data, config.length, hevc);
        known = hevcConfigs_
                    .emplace(config.data,
                             read ? std::optional(std::pair{hevc.bitDepthLuma, hevc.chromaFormatIdc}) : std::nullopt)
                    .first;
      }
      if (!known->second) return fail(PlanProblem::badConfig, itemId);
      // Only the luma depth is kept for the input; the chroma depth from the configuration is not
      // carried on.
      input.bitDepth = known->second->first;
      input.chromaFormatIdc = known->second->second;
    }

    ByteSpan size;
    auto extents = contentOf(index_.single(itemId, kIspe), size) ? parseIspe(size) : std::nullopt;
    if (!extents) return fail(PlanProblem::missingExtents, itemId);
    if (extents->width == 0 || extents->height == 0 || extents->width > kMaxCodedSide ||
        extents->height > kMaxCodedSide || uint64_t(extents->width) * extents->height > kMaxCodedPixels)
      return fail(PlanProblem::codedTooLarge, itemId);
    input.width = extents->width;
    input.height = extents->height;
    // The count runs over the primary's inputs and the alpha's together. By the limit quoted in
    // describePlanProblem, 32 images of 4096 by 4096 come to exactly 536,870,912 pixels and are
    // accepted, and one more is refused.
    decodedPixels_ += uint64_t(input.width) * input.height;
    if (decodedPixels_ > kMaxDecodedPixels) return fail(PlanProblem::decodedTooLarge, itemId);

    auto payload = index_.payloadOf(itemId, kTilePayloadCap);
    if (!payload) return fail(PlanProblem::unreadablePayload, itemId);
    // These are views into the file, one for each extent. The coded bytes are not joined here.
    input.payload = std::move(*payload);
    return true;
  }

  // Fills the layout of the primary or of the alpha image. A coded item becomes a layout with
  // itself as the only input; a grid or overlay gets its inputs from its dimg reference and its
  // size from its descriptor. On success inputs has at least one entry, which colour and
  // pixelInformation rely on.
  bool layout(uint32_t itemId, bool ownGeometry, ImageLayout& out) {
    out.itemId = itemId;
    const uint32_t type = index_.typeOf(itemId);
    if (isCodedItem(type)) {
      out.kind = LayoutKind::single;
      out.inputs.resize(1);
      if (!codedInput(itemId, ownGeometry, out.inputs[0])) return false;
      out.width = out.inputs[0].width;
      out.height = out.inputs[0].height;
      return true;
    }
    if (type != kGrid && type != kIovl) return fail(PlanProblem::inputType, itemId, type);
    if (!itemProperties(itemId, ownGeometry)) return false;
    out.kind = type == kGrid ? LayoutKind::grid : LayoutKind::overlay;

    ReferenceLookup dimg = findSingleReference(index_.document(), kDimg, itemId);
    // The item needs exactly one dimg reference with at least one target. The order of its targets
    // is kept in out.inputs, and overlay offsets are parsed for that same number of inputs.
    if (dimg.status != ReferenceLookup::Status::single || dimg.reference->toItemIds.empty())
      return fail(PlanProblem::badReferences, itemId);
    const std::vector<uint32_t>& inputs = dimg.reference->toItemIds;

    std::vector<uint8_t> descriptor;
    const uint64_t cap = out.kind == LayoutKind::grid ? kGridDescriptorCap : kOverlayDescriptorCap;
    // The descriptor may be split over several extents, so it is copied into one buffer for the
    // parsers. The payload span points into that vector, which has to live until parsing is done.
    if (!extractItemPayload(index_.document(), index_.span(), itemId, descriptor, cap))
      return fail(PlanProblem::badDescriptor, itemId);
    const ByteSpan payload{descriptor.data(), descriptor.size()};
    if (out.kind == LayoutKind::grid) {
      auto grid = parseGridDescriptor(payload);
      if (!grid) return fail(PlanProblem::badDescriptor, itemId);
      // A grid of 3 rows and 4 columns needs 12 inputs, no more and no fewer.
      if (inputs.size() != uint64_t(grid->rows) * grid->columns) return fail(PlanProblem::badReferences, itemId);
      out.rows = grid->rows;
      out.columns = grid->columns;
      out.width = grid->outputWidth;
      out.height = grid->outputHeight;
    } else {
      auto overlay = parseOverlayDescriptor(payload, uint32_t(inputs.size()));
      if (!overlay) return fail(PlanProblem::badDescriptor, itemId);
      std::copy(std::begin(overlay->fill), std::end(overlay->fill), out.fill);
      out.width = overlay->outputWidth;
      out.height = overlay->outputHeight;
      out.offsets = std::move(overlay->offsets);
    }
    // The output size is checked before the inputs are looked at, so an empty or oversized picture
    // is refused without going through its tiles.
    if (!withinPicture(out.width, out.height)) return fail(PlanProblem::pictureTooLarge, itemId);

    out.inputs.resize(inputs.size());
    // Grid tiles are compared with the first one, whose size the coverage test below then uses for
    // all of them: 4 columns of 512 cover a width of 2000, while 3 columns reach only 1536 and
    // fail. Overlay inputs may differ in size.
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (!codedInput(inputs[i], false, out.inputs[i])) return false;
      if (out.kind == LayoutKind::grid &&
          (out.inputs[i].width != out.inputs[0].width || out.inputs[i].height != out.inputs[0].height))
        return fail(PlanProblem::tileSizes, itemId);
    }
    // The tiles must cover the picture; columns or rows wholly outside it are decoded and dropped.
    if (out.kind == LayoutKind::grid && (uint64_t(out.columns) * out.inputs[0].width < out.width ||
                                         uint64_t(out.rows) * out.inputs[0].height < out.height))
      return fail(PlanProblem::gridCoverage, itemId);
    return true;
  }

  // The primary's clean aperture, rotation and mirror, in the order its associations list them,
  // each on the picture as the ones before left it.
  bool geometry(uint32_t primary, PicturePlan& plan) {
    // These follow the size of the picture as transforms are applied, while plan.image keeps the
    // size before them. A 4000 by 3000 picture cropped to 3000 by 2000 and then given a quarter
    // turn ends as 2000 by 3000.
    uint32_t width = plan.image.width, height = plan.image.height;
    for (uint32_t slot : index_.slotsOf(primary)) {
      const Property& p = index_.property(slot);
      if (!isTransform(p.type)) continue;
      // Tested before the push, so the list can reach kMaxTransforms but not pass it.
      if (plan.transforms.size() == kMaxTransforms) return fail(PlanProblem::tooManyTransforms, primary);
      auto content = propertyContent(index_.span(), p);
      if (!content) return fail(PlanProblem::badTransform, primary);
      Transform t;
      if (p.type == kClap) {
        auto clap = parseClap(*content);
        // The aperture is resolved against the current size, not the coded one, so a crop listed
        // after a quarter turn sees the sides already swapped.
        auto rect = clap ? cleanApertureRect(*clap, width, height) : std::nullopt;
        if (!rect) return fail(PlanProblem::badTransform, primary);
        t.kind = Transform::Kind::crop;
        t.crop = *rect;
        width = rect->width;
        height = rect->height;
      } else if (p.type == kIrot) {
        auto angle = parseIrot(*content);
        if (!angle) return fail(PlanProblem::badTransform, primary);
        t.kind = Transform::Kind::rotate;
        t.quarterTurns = *angle;
        // Only an odd number of quarter turns exchanges the sides; a half turn leaves the size as
        // it is.
        if (*angle % 2 == 1) std::swap(width, height);
      } else {
        auto axis = parseImir(*content);
        if (!axis) return fail(PlanProblem::badTransform, primary);
        t.kind = Transform::Kind::mirror;
        t.axis = *axis;
      }
      plan.transforms.push_back(t);
    }
    // Without transforms this is simply the size of the layout.
    plan.width = width;
    plan.height = height;
    return true;
  }

  // One nclx and one ICC profile at most; other colour types are not this reader's. A derived
  // image that states none takes its first input's, as writers that colour only the tiles intend.
  bool colourOf(uint32_t itemId, PlanColour& colour) {
    for (uint32_t slot : index_.slotsOf(itemId)) {
      const Property& p = index_.property(slot);
      if (p.type != kColr) continue;
      auto content = propertyContent(index_.span(), p);
      auto type = content ? colourTypeOf(*content) : std::nullopt;
      if (!type) return fail(PlanProblem::badColour, itemId);
      if (*type == kNclx) {
        auto nclx = parseNclx(*content);
        // A value already in colour means a second property of the same kind, which is refused,
        // not taken over the first.
        if (!nclx || colour.nclx) return fail(PlanProblem::badColour, itemId);
        colour.nclx = nclx;
      } else if (*type == kProf || *type == kRicc) {
        auto icc = parseIccColour(*content);
        if (!icc || colour.icc) return fail(PlanProblem::badColour, itemId);
        colour.icc = icc;
      }
    }
    // fromItemId is set only when something was found, so it names the item that supplied the
    // colour, which may be an input.
    if (colour.nclx || colour.icc) colour.fromItemId = itemId;
    return true;
  }

  bool colour(PicturePlan& plan) {
    if (!colourOf(plan.image.itemId, plan.colour)) return false;
    // A single image is its own first input, so looking there again would find nothing new. The
    // second lookup starts with both fields empty, so it cannot mistake the derived image's colour
    // for a duplicate.
    if (plan.colour.nclx || plan.colour.icc || plan.image.kind == LayoutKind::single) return true;
    return colourOf(plan.image.inputs[0].itemId, plan.colour);
  }

  // The first auxiliary image of the alpha type that names the primary as its master.
  bool alpha(uint32_t primary, PicturePlan& plan) {
    const Document& doc = index_.document();
    uint32_t alphaId = 0;
    for (const auto& ref : doc.references) {
      if (ref.type != kAuxl || std::find(ref.toItemIds.begin(), ref.toItemIds.end(), primary) == ref.toItemIds.end())
        continue;
      ByteSpan content;
      // An auxiliary image without a readable auxC is skipped, not treated as a fault, and the
      // search goes on with the next reference.
      auto aux = contentOf(index_.single(ref.fromItemId, kAuxC), content) ? parseAuxC(content) : std::nullopt;
      if (aux && auxiliaryKind(aux->urn) == AuxiliaryKind::alpha) {
        alphaId = ref.fromItemId;
        break;
      }
    }
    // A picture without alpha is complete, so this is a success and plan.alpha stays empty.
    if (alphaId == 0) return true;
    AlphaPlan alpha;
    // The alpha image may itself be a grid or overlay. Passing false refuses transforms of its
    // own, and its pixels add to the count begun by the primary.
    if (!layout(alphaId, false, alpha.layout)) return false;
    // The comparison uses the size before the transforms, not plan.width and plan.height: a
    // rotated primary of 4000 by 3000 still needs an alpha of 4000 by 3000.
    if (alpha.layout.width != plan.image.width || alpha.layout.height != plan.image.height)
      return fail(PlanProblem::alphaSize, alphaId);
    // Alpha counts as premultiplied only if a prem reference leads from the primary to this very
    // alpha item.
    for (const auto& ref : doc.references)
      if (ref.type == kPrem && ref.fromItemId == primary &&
          std::find(ref.toItemIds.begin(), ref.toItemIds.end(), alphaId) != ref.toItemIds.end())
        alpha.premultiplied = true;
    plan.alpha = std::move(alpha);
    return true;
  }

  std::optional<PixelInformation> pixelInformation(const ImageLayout& image) const {
    // The image's own pixi goes before that of its first input. Once one is present the search
    // ends, even if it does not parse, while a duplicated or empty one is passed over. None of
    // these outcomes fails the plan.
    for (uint32_t itemId : {image.itemId, image.inputs[0].itemId}) {
      PropertyLookup pixi = index_.single(itemId, kPixi);
      if (pixi.status == PropertyLookup::Status::present) return parsePixi({pixi.data, pixi.length});
    }
    return std::nullopt;
  }

  ItemIndex index_;
  PlanResult result_;
  uint64_t decodedPixels_ = 0;
  // Keyed by addresses inside the span, so entries are good only for the buffer this Planner was
  // built on. The pair holds the luma bit depth and then the chroma format.
  std::map<const uint8_t*, std::optional<std::pair<uint8_t, uint8_t>>> hevcConfigs_;
};

// A four-character code as text, anything outside printable ASCII shown as '?'.
std::string codeText(uint32_t code) {
  std::string text = "'";
  // The highest byte comes first, so 0x68766331 reads 'hvc1'. Where char is signed, bytes above
  // 0x7F turn negative and fail the first comparison; where it is unsigned they fail the second.
  // Both ways give '?'.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char(code >> shift & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text + "'";
}

}  // namespace

PlanResult planPicture(const Document& doc, ByteSpan span) { return Planner(doc, span).run(); }

// The texts are sentence parts for the caller to build on, some beginning with "its". itemType is
// used only for the three problems that concern a type.
std::string describePlanProblem(const PlanResult& r) {
  const std::string item = "item " + std::to_string(r.itemId);
  // The limits in these texts are written out by hand, so changing a limit constant means changing
  // its text as well. There is no default case; a value outside the list falls through to the last
  // return.
  switch (r.problem) {
    case PlanProblem::none: return "nothing is wrong with it";
    case PlanProblem::primaryUndescribed: return "its primary item (" + std::to_string(r.itemId) + ") is not described";
    case PlanProblem::primaryType:
      return "its primary image is of type " + codeText(r.itemType) + ", neither HEVC nor AV1";
    case PlanProblem::inputType:
      return item + ", a part of its picture, is of type " + codeText(r.itemType) + ", neither HEVC nor AV1";
    case PlanProblem::missingConfig: return item + " has no decoder configuration";
    case PlanProblem::badConfig: return "the decoder configuration of " + item + " is damaged";
    case PlanProblem::missingExtents: return item + " does not state its size";
    case PlanProblem::codedTooLarge:
      return item + " is empty or larger than a coded image may be (16,384 pixels a side, 35,651,584 in all)";
    case PlanProblem::unreadablePayload: return "the coded data of " + item + " lies outside the file or is too large";
    case PlanProblem::badDescriptor: return "the layout of " + item + " is damaged";
    case PlanProblem::badReferences: return item + " does not name the input images its layout needs";
    case PlanProblem::tileSizes: return "the tiles of " + item + " differ in size";
    case PlanProblem::gridCoverage: return "the tiles of " + item + " do not cover its picture";
    case PlanProblem::pictureTooLarge:
      return "the picture of " + item + " is empty or larger than 65,535 pixels a side or 268,435,456 in all";
    case PlanProblem::inputTransform: return item + ", a part of its picture, has a geometry of its own";
    case PlanProblem::essentialProperty:
      return item + " needs a property of type " + codeText(r.itemType) + ", which this reader does not know";
    case PlanProblem::badTransform:
      return "the clean aperture, rotation or mirror of " + item + " is damaged or lies outside the picture";
    case PlanProblem::tooManyTransforms: return item + " lists more than 8 transforms";
    case PlanProblem::badColour: return "the colour of " + item + " is damaged or given twice";
    case PlanProblem::alphaSize: return "its alpha image (" + item + ") differs in size from the picture";
    case PlanProblem::decodedTooLarge:
      return "its coded images together are larger than 536,870,912 pixels, at " + item;
  }
  return "it cannot be read";
}

}  // namespace z8::hif
