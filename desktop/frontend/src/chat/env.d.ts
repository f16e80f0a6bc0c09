interface ImportMetaEnv {
  /** Base address of the assistant service (https; loopback http in development builds). */
  readonly VITE_CORVANTIS_SERVICE_URL?: string;
  /** "1" marks a release build: the service address must then be https. */
  readonly VITE_CORVANTIS_RELEASE?: string;
}
