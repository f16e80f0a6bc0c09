interface ImportMetaEnv {
  /** Base address of the assistant service (https; loopback http in development builds). */
  readonly VITE_CORVANTIS_SERVICE_URL?: string;
  /** The card vendor's frame (its own origin): where card details are typed; none leaves card payment off. */
  readonly VITE_CORVANTIS_CARD_FRAME_URL?: string;
  /** "1" marks a release build: the service address must then be https. */
  readonly VITE_CORVANTIS_RELEASE?: string;
  /** The user pool (id "region_name"), its app client, hosted sign-in domain and call endpoint. */
  readonly VITE_CORVANTIS_USER_POOL_ID?: string;
  readonly VITE_CORVANTIS_USER_POOL_CLIENT_ID?: string;
  readonly VITE_CORVANTIS_AUTH_DOMAIN?: string;
  readonly VITE_CORVANTIS_USER_POOL_ENDPOINT?: string;
  /** The largest tool result the page posts, in MB (service/toolResultLimit.ts; 15 when not set). */
  readonly VITE_CORVANTIS_TOOL_RESULT_MAX_MB?: string;
  /** The deep-link scheme word of the sign-in redirects. */
  readonly VITE_CORVANTIS_LINK_SCHEME?: string;
  /** The map service's public access token; without one no map is made and map mode is not offered. */
  readonly VITE_CORVANTIS_MAP_TOKEN?: string;
  /** The address of the map style the map panel draws with. */
  readonly VITE_CORVANTIS_MAP_STYLE?: string;
}

// The map library's CSP build has the types of its main build.
declare module "mapbox-gl/dist/mapbox-gl-csp.js" {
  import mapboxgl from "mapbox-gl";
  export default mapboxgl;
}
