#pragma once
// What the panels need of the rendering server: stopping whatever renders, and the ray trace's
// pass. The server itself (starting renderings, the render loop, the core's callbacks) implements
// this; the application object hands it out through GetRenderingServer.
class COV4RenderingServer {
 public:
  virtual ~COV4RenderingServer() = default;
  // Stops the current ray tracing or radiosity, clears the rendering document and tells the sinks.
  virtual void OnRtStop() = 0;
  // The ray trace's pass: 1 to 3 while the passes run, 0 when idle or finished.
  virtual int CurrentPass() = 0;
};
