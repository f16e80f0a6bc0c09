import { Component, type ReactNode } from "react";
import { ShaderOrbCanvas } from "./ShaderOrbCanvas";
import { ORB_WAVE_PRESET } from "./waveGlow";

interface Props {
  motion?: { current: number } | null;
  children: ReactNode;
}

/** After any error of the lens scene (a model or chunk that cannot load included), the flat rendering for good. */
export class LensOrbErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="hero-lens-orb__shader" style={{ position: "absolute", inset: 0 }}>
        <ShaderOrbCanvas preset={ORB_WAVE_PRESET} motion={this.props.motion} />
      </div>
    );
  }
}
