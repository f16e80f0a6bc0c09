// The integrations hub.
// English and Spanish side by side; the area's type holds both to the same keys.

export interface IntegrationsStrings {
  integrationsLabel: string;
  integrationsTitle: string;
  integrationsHubTitle: string;
  integrationsNavSkills: string;
  integrationsNavConnectors: string;
  integrationsNavPlugins: string;
}

export const integrationsEn: IntegrationsStrings = {
  integrationsLabel: "Integrations",
  integrationsTitle: "Connect your apps",
  integrationsHubTitle: "Integrations",
  integrationsNavSkills: "Skills",
  integrationsNavConnectors: "Connectors",
  integrationsNavPlugins: "Plug-ins",
};

export const integrationsEs: IntegrationsStrings = {
  integrationsLabel: "Integraciones",
  integrationsTitle: "Conecta tus apps",
  integrationsHubTitle: "Integraciones",
  integrationsNavSkills: "Habilidades",
  integrationsNavConnectors: "Conectores",
  integrationsNavPlugins: "Plug-ins",
};
