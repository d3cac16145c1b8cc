#pragma once
// Arithmetic on numbers, vectors and colours that the plug-in's dialogs, entities and views share:
// rounding and comparing, wildcards, flags, plane axes and angles, polyline crossings, rectangles on
// the screen and temporary vectors, a bitmap shown in a viewport, and the colours of materials,
// layers, colour indexes and colour temperatures. Angles are in degrees unless said otherwise.
#include <acdbads.h>
#include <afxwin.h>
#include <dbmain.h>
#include <gegeom.h>

class COv3Material;

// ---- Numbers ----
void CheckMinMax(double* value, double min, double max);
// Rounds half up (2.5 gives 3, -2.5 gives -2).
int DoubleToInt(double x);
double IntToDouble(int x);
double degreeToRadian(double x);
double radianToDegree(double x);
// |a - b| below 10 to the power -decimals.
BOOL AreDoublesEqual(double a, double b, int decimals);
BOOL ArePointsEqual(double ax, double ay, double az, double bx, double by, double bz, int decimals);
// The decimal text with zeros in front up to the width (a negative value keeps its zeros before
// the minus sign).
CString PackNumberWithZeros(int value, int width);
// '*' any run of characters, '?' any one character but '.', others equal without regard to case.
BOOL WildCardMatch(const WCHAR* pattern, const WCHAR* text);
int* SetFlag(int* flags, int bits, BOOL on);
int* ClearFlag(int* flags, int bits);
float IntBitsToFloat(int bits);
int FloatToIntBits(float value);

// ---- Vectors ----
// Axes of the plane with this normal: x in the plane (unit length), y = normal x x.
void OV4MakeAxes(AcGeVector3d normal, AcGeVector3d* xAxis, AcGeVector3d* yAxis, double tolerance);
// The angle from one vector to the other about the axis, 0 to 360.
double GetAngleAboutAxis(AcGeVector3d from, AcGeVector3d to, AcGeVector3d axis);
// 0 to 180.
double GetAngleBetweenVectors(AcGeVector3d a, AcGeVector3d b);
// Azimuth from the x axis about z and elevation above the xy plane; TRUE.
BOOL GetDirectionAngles(AcGeVector3d direction, double& azimuth, double& elevation);

// ---- Polylines ----
// Whether the straight segments between consecutive vertices cross one another (bulges ignored).
BOOL DoesPolylineSelfIntersect(AcDbPolyline* polyline);
BOOL DoesPolylineSelfIntersect(AcDbObjectId id);
// Neighbours count when they run along one another, others when they meet; in a closed chain the
// first and last segment are not tested.
BOOL DoAnyOfTheseLinesIntersect(int count, AcGeLineSeg3d* segments);

// ---- View plane and screen ----
// The other two corners of the screen rectangle that two world points span; TRUE.
BOOL GetRectangleFromCorners(const ads_point corner1, const ads_point corner2, ads_point a, ads_point b);
BOOL GetRectangleFromCorners(AcGePoint3d corner1, AcGePoint3d corner2, AcGePoint3d* a, AcGePoint3d* b);
int TransformDcsToWcs(ads_point point);
BOOL DrawTempLine(const ads_point from, const ads_point to, int colour, int highlight);
BOOL DrawTempCurve(const AcGeCurve3d* curve, int colour, int highlight, int samples);
// Shows the bitmap (read as 24 bits a pixel) in the viewport, its top-left corner at the
// viewport's top-left; the bitmap is unchanged afterwards. FALSE for no bitmap.
BOOL DumpBitmapToViewport(int viewport, HBITMAP bitmap);

// ---- Colours ----
// The material's average diffuse colour; white without a material.
COLORREF GetMaterialColor(COv3Material* material);
// Same library and name, without regard to case; two missing materials are the same.
BOOL AreMaterialsSame(COv3Material* a, COv3Material* b);
// The layer's colour in the working drawing (0 when it has no such layer).
COLORREF GetColorFromLayerDef(const WCHAR* layer);
COLORREF GetColorFromACI(int index);
// The colour of a black body at that temperature relative to 5000 K white, largest component 1.
void ColorTemperatureToRGB(double kelvin, float rgb[3]);
COLORREF ColorTemperatureToRGB(float kelvin);
