#pragma once

// The names of the project file (".tevk"), shared by its writer and its reader so that the two
// cannot drift apart. The archive holds one entry, an XML document; the element and attribute
// names below are the whole vocabulary of that document.
namespace TevkSceneFormat {

// Container.
inline constexpr char kEntryName[] = "scene.info";
inline constexpr char kFileSuffix[] = "tevk";
inline constexpr int kDeflateLevel = 1;        // saving speed matters more than size
inline constexpr int kDeflateWindowBits = -15; // raw deflate stream inside the zip entry
inline constexpr int kDeflateMemLevel = 8;

// The application version text is "VERSION:" followed by the number; the file keeps the number.
inline constexpr int kVersionPrefixLength = 8;

// Scene level.
inline constexpr char kScene[] = "Scene";
inline constexpr char kVersion[] = "Version";
inline constexpr char kMetadata[] = "Metadata";
inline constexpr char kPrinter[] = "Printer";
inline constexpr char kPrinterType[] = "PrinterType";
inline constexpr char kResource[] = "Resource";

// Models and their placed objects.
inline constexpr char kModels[] = "Models";
inline constexpr char kModel[] = "Model";
inline constexpr char kName[] = "name";
inline constexpr char kMeshes[] = "Meshes";
inline constexpr char kMesh[] = "Mesh";
inline constexpr char kVertexes[] = "Vertexes";
inline constexpr char kVertex[] = "Vertex";
inline constexpr char kTriangles[] = "Triangles";
inline constexpr char kTriangle[] = "Triangle";
inline constexpr char kV1[] = "v1";
inline constexpr char kV2[] = "v2";
inline constexpr char kV3[] = "v3";
inline constexpr char kObjects[] = "Objects";
inline constexpr char kObject[] = "Object";
inline constexpr char kUnit[] = "Unit";
inline constexpr char kMirror[] = "Mirror";
inline constexpr char kTransform[] = "Transform";
inline constexpr char kTranslation[] = "Translation";
inline constexpr char kRotation[] = "Rotation";
inline constexpr char kScale[] = "Scale";
inline constexpr char kX[] = "x";
inline constexpr char kY[] = "y";
inline constexpr char kZ[] = "z";

// Supports of an object.
inline constexpr char kSupports[] = "Supports";
inline constexpr char kSupport[] = "Support";
inline constexpr char kTopPoint[] = "TopPoint";
inline constexpr char kBottomPoint[] = "BottomPoint";
inline constexpr char kTopNormal[] = "TopNormal";
inline constexpr char kBottomNormal[] = "BottomNormal";
inline constexpr char kHeadType[] = "HeadType";
// On HeadType, where its tenths do not give the head's tip exactly: the tip's radius in mm (of the
// head HeadType is for), and in the element of a head whose chain ends on the model, the lower
// head's. Readers that do not know them take the tenths.
inline constexpr char kTip[] = "tip";
inline constexpr char kLowerTip[] = "lowerTip";
inline constexpr char kAngleFactor[] = "AngleFactor";
inline constexpr char kLength[] = "Length";
inline constexpr char kPenetration[] = "Penetration";
inline constexpr char kRadius[] = "Radius";
inline constexpr char kType[] = "Type";
inline constexpr char kGrounded[] = "Grounded";
inline constexpr char kAttachShape[] = "AttachShape";
inline constexpr char kIndex[] = "Index";
inline constexpr char kNext[] = "Next";
inline constexpr char kConnections[] = "Connections";
inline constexpr char kIndex1[] = "index1";
inline constexpr char kIndex2[] = "index2";
inline constexpr char kTop[] = "top";
inline constexpr char kMid[] = "mid";
inline constexpr char kBottom[] = "bottom";

// AttachShape values.
inline constexpr char kShapeBody[] = "Body";
inline constexpr char kShapeBodyOctagon[] = "Body_Octagon";
inline constexpr char kShapeFoot[] = "Foot";
inline constexpr char kShapeFootOctagon[] = "Foot_Octagon";
inline constexpr char kShapeHead[] = "Head";

// Type values of a Support element.
inline constexpr int kSupportTypeChain = 0; // a head, a body or a brace
inline constexpr int kSupportTypeLittle = 1;

// The base of an object's supports.
inline constexpr char kFoundation[] = "Foundation";
inline constexpr char kInfo[] = "Info";
inline constexpr char kBaseType[] = "BaseType";
inline constexpr char kBaseThickness[] = "BaseThickness";
inline constexpr char kBaseDiameter[] = "BaseDiameter";
inline constexpr char kData[] = "Data";

// Height ranges of the layer slider: the current list and the legacy one.
inline constexpr char kSlice[] = "Slice";
inline constexpr char kSegments[] = "Segments";
inline constexpr char kSegment[] = "Segment";
inline constexpr char kNewSegments[] = "NewSegments";
inline constexpr char kNewSegment[] = "NewSegment";
inline constexpr char kSelected[] = "Selected";
inline constexpr char kResinType[] = "ResinType";
inline constexpr char kUpRatio[] = "UpRatio";
inline constexpr char kDownRatio[] = "DownRatio";
inline constexpr char kRatio[] = "Ratio";
inline constexpr char kThickness[] = "Thickness";
inline constexpr char kExposure[] = "Exposure";
inline constexpr char kCooldown[] = "Cooldown";
inline constexpr char kPixelShrink[] = "PixelShrink";
inline constexpr char kOffsetX[] = "OffsetX";
inline constexpr char kOffsetY[] = "OffsetY";
inline constexpr char kFlicker[] = "Flicker";
inline constexpr char kFlickerValue[] = "FlickerValue";
inline constexpr char kFlickerRatio[] = "FlickerRatio";
inline constexpr char kLEDPower[] = "LEDPower";
inline constexpr char kSpeed[] = "Speed";
inline constexpr char kHeight[] = "Height";
inline constexpr char kInfill[] = "Infill";
inline constexpr char kHollowing[] = "Hollowing";
inline constexpr char kPause[] = "Pause";
inline constexpr char kJVX[] = "JVX";
// The legacy list stores the lift height in tenths of a millimetre.
inline constexpr int kLegacyHeightFactor = 10;

// Names of an older 3D text feature: reserved, never written.
inline constexpr char kPreference[] = "Preference";
inline constexpr char kFonts[] = "Fonts";
inline constexpr char kFont[] = "Font";
inline constexpr char kFontMeshes[] = "FontMeshes";
inline constexpr char kFontMesh[] = "FontMesh";
inline constexpr char kFontVertexes[] = "FontVertexes";
inline constexpr char kFontTriangles[] = "FontTriangles";
inline constexpr char kTitleAngle[] = "TitleAngle";

} // namespace TevkSceneFormat
