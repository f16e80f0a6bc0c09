// The prism's mesh: only its geometry is used, without the node's own offset.
import * as THREE from "three";

export { PRISM_MODEL_URL } from "./prismPreload";

/** A loaded glTF's "Cone" geometry, or a three-sided pyramid when the file has no such node. */
export function prismGeometry(gltf: { nodes?: Record<string, THREE.Object3D> }): THREE.BufferGeometry {
  const node = gltf.nodes?.Cone;
  if (node instanceof THREE.Mesh && node.geometry instanceof THREE.BufferGeometry) return node.geometry;
  return fallbackPyramid();
}

let pyramid: THREE.BufferGeometry | null = null;
function fallbackPyramid(): THREE.BufferGeometry {
  pyramid ??= new THREE.ConeGeometry(1, 1.4, 3);
  return pyramid;
}
