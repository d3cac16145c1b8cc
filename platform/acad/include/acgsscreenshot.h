#pragma once
// The graphics system's screen shot of a viewport: the pixels its window shows, taken when asked.

// A viewport's picture, 24 bits a pixel (blue, green, red), rows counted from the top.
class AcGsScreenShot {
 public:
  AcGsScreenShot(int width, int height, const unsigned char* rows);
  virtual ~AcGsScreenShot();
  AcGsScreenShot(const AcGsScreenShot&) = delete;
  AcGsScreenShot& operator=(const AcGsScreenShot&) = delete;
  // Width and height in pixels and the colour depth in bits.
  virtual bool getSize(int& width, int& height, int& depth) const;
  // The pixels of row offsetFromTop from pixel offsetFromLeft on; null outside the picture.
  virtual const void* getScanline(int offsetFromLeft, int offsetFromTop) const;

 private:
  int m_width, m_height;
  unsigned char* m_rows;  // width x 3 bytes a row, no padding
};

// The picture of a viewport the current drawing shows (deleted by the caller); null for any other
// viewport or when no drawing is shown.
AcGsScreenShot* acgsGetScreenShot(int viewportNumber);
