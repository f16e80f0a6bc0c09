// A connector's picture, chosen by its id and name. The pictures are not shipped in this build, so it
// shows nothing, as for a picture that fails to load; where it stands the layout is kept.
import type { ReactNode } from "react";

export function McpIcon(_props: { id: string; name: string; size: number; bare?: boolean }): ReactNode {
  return null;
}
